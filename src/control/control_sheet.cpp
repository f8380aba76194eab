/*
 * Writes a CONTROL sheet from the control's latest status. It has a title row and one value row
 * with mode, fall-back reason, time, speed and the length figures, then, from row 3, a zone table
 * with one row per zone of that status. Nothing is added when there is no container or no control.
 */
#include "control/control_sheet.h"

#include "app/init_data.h"
#include "control/cooling_control.h"
#include "platform/workbook.h"

namespace tavora {

void AppendControlSheet(Workbook& wb, TInitData* owner) {
  if (!owner || !owner->VoCoolingControl) return;
  // One snapshot is taken, so every cell comes from the same output even if the control publishes
  // meanwhile.
  const auto status = owner->VoCoolingControl->Status();
  Sheet& s = wb.AddSheet("CONTROL");
  s.SetCurrentFormat(CellFormat::F1);
  const char* keys[] = {"MODE",     "FALLBACK", "TIME",          "CASTINGSPEED",
                        "MET_LENGTH", "LENGTH_TARGET", "TARGET_SHIFT"};
  for (int c = 0; c < 7; ++c) s.SetText(c, 0, keys[c]);
  s.SetCurrentFormat(CellFormat::Default);
  s.SetText(0, 1, status->Mode);
  // The FALLBACK cell holds the reason text, and is empty when the set-points have not fallen
  // back.
  s.SetText(1, 1, status->FallBack ? status->FallBackReason : "");
  s.SetFloat(2, 1, status->Time);
  s.SetFloat(3, 1, status->Speed);
  s.SetFloat(4, 1, status->MetallurgicalLength);
  s.SetFloat(5, 1, status->LengthTarget);
  s.SetFloat(6, 1, status->TargetShift);

  const char* titles[] = {"LOOP_NO", "NAME", "T_TARGET", "T_COMPUTED", "SETPOINT",
                          "FLOW",    "CURVE", "MIN",     "MAX",        "AT_LIMIT"};
  s.SetCurrentFormat(CellFormat::F1);
  // The zone titles go on row 3, which leaves row 2 empty between the two blocks.
  for (int c = 0; c < 10; ++c) s.SetText(c, 3, titles[c]);
  s.SetCurrentFormat(CellFormat::Default);
  int row = 4;
  for (const auto& z : status->Zones) {
    s.SetInteger(0, row, z.Zone);
    s.SetText(1, row, z.Name);
    s.SetFloat(2, row, z.Target);
    s.SetFloat(3, row, z.Computed);
    s.SetFloat(4, row, z.SetPoint);
    s.SetFloat(5, row, z.Flow);
    s.SetFloat(6, row, z.Curve);
    s.SetFloat(7, row, z.Low);
    s.SetFloat(8, row, z.High);
    s.SetInteger(9, row, z.AtLimit);
    ++row;
  }
}

}  // namespace tavora
