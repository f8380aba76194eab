/*
 * Copies the mould's values into the editor's record; each four-entry array keeps one face order:
 * SR, LR, LEFT, RIGHT.
 */
#include "views/mould_editor.h"

#include "cooling/mould.h"

namespace tavora {

TMouldShown MouldShown(TMould& m) {
  TMouldShown s;
  s.Level = m.Level();
  s.Tstrip = m.Tstrip();
  s.Dmarks = m.Dmarks();
  s.Qpowder = m.Qpowder();
  s.Dt = {m.DtSR(), m.DtLR(), m.DtLEFT(), m.DtRIGHT()};
  s.Q = {m.QSR, m.QLR, m.QLEFT, m.QRIGHT};
  s.Flux = {m.mQSR, m.mQLR, m.mQLEFT, m.mQRIGHT};
  s.HTC = {m.HTCSR, m.HTCLR, m.HTCLEFT, m.HTCRIGHT};
  s.Qoverall = m.Qoverall;
  s.Distribution = m.RozlozeniVypocteno;
  return s;
}

}  // namespace tavora
