/*
 * Edits the model's strand cross-section and mesh. Load sends the slab's fields with their limits
 * and choices. Apply writes a staged copy back into the model. The "recompute" action returns the
 * staged fields without writing anything. Staged is the only path from fields to slab: it reads
 * the fields over a copy of the model's slab, turns the mode back into nodeYes and calls SetMesh,
 * so the three values of the mode not chosen come from the three that were. Apply is refused while
 * a simulation runs.
 */
#include "views/editor_slab.h"

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "platform/number_format.h"
#include "solver/slab.h"

namespace tavora {

using nlohmann::json;

namespace {

// These numbers are indexes into the "Mode" choices that Load sends, so their order must match
// that list.
constexpr int kModeNodes = 0;     // "Number of Node": element lengths follow
constexpr int kModeElements = 1;  // "Dimension of element": node counts follow

// True only when the global object exists and reports a started run; without a global object the
// mesh stays editable.
bool Running() { return DMglobal && DMglobal->StartYes(); }

// The mode is not stored on the slab. It is derived from nodeYes here, and Staged turns it back
// into nodeYes.
json SlabFields(const TSlab& s, int caster_type) {
  return {{"Width", s.Width},
          {"Height", s.Height},
          {"Length", s.Length},
          {"CasterType", caster_type},
          {"Mode", s.nodeYes ? kModeNodes : kModeElements},
          {"nw", s.nw},
          {"nh", s.nh},
          {"nz", s.nz},
          {"dw", s.dw},
          {"dh", s.dh},
          {"dz", s.dz}};
}

class TSlabEditor : public TEditor {
 public:
  void ReportOpen() const override {}
  void ReportClose() const override {
    ReportMessage(kKindMessage, 504, Translate("Mesh panel close"));
  }

  json Load(TInitData& model) const override {
    return {{"fields", SlabFields(Need(model.VoSlab), CasterType(model))},
            {"limits",
             {{"Width", LimitsJson(kWidthLimits)},
              {"dw", LimitsJson(kElementLimits)},
              {"dh", LimitsJson(kElementLimits)},
              {"dz", LimitsJson(kElementLimits)},
              {"nw", {2, kNodeCountMax, 1}},
              {"nh", {2, kNodeCountMax, 1}},
              {"nz", {2, kNodeCountMax, 1}}}},
            {"choices",
             {{"CasterType", {"Slab", "Billet", "Round"}},
              {"Mode", {"Number of Node", "Dimension of element"}}}},
            {"running", Running()}};
  }

  TEditorAnswer Apply(TInitData& model, const json& fields) const override {
    // Refused before any field is read, so the sizes a running solver was started with never
    // change under it.
    if (Running())
      throw TEditorRefusal(409, kCodeMeshWhileRunning,
                           "The mesh is not changed while a simulation runs");
    TEditorAnswer answer;
    int caster_type = CasterType(model);
    const TSlab slab = Staged(model, fields, answer, caster_type);
    if (!answer.Written()) return answer;
    // Compared before the copy replaces the model's slab. Only the node counts and the width
    // count, so a change of length or element lengths alone gives no mesh message.
    const bool changed = slab.nw != model.VoSlab->nw || slab.nh != model.VoSlab->nh ||
                         slab.nz != model.VoSlab->nz || slab.Width != model.VoSlab->Width;
    *model.VoSlab = slab;
    // With no caster in the model, the chosen type is dropped, and the next Load shows 0 again.
    if (model.VoCaster) model.VoCaster->CasterType = static_cast<TCasterType>(caster_type);
    if (changed)
      ReportMessage(kKindMessage, 148,
                    Format("Mesh %d x %d x %d nodes, elements %.3f x %.3f x %.3f mm", slab.nw,
                           slab.nh, slab.nz, slab.dw, slab.dh, slab.dz));
    return answer;
  }

  // "recompute": the fields as the mode gives them, without writing (after "Return data").
  json Action(TInitData& model, std::string_view action, const json& body) const override {
    if (action != "recompute") return TEditor::Action(model, action, body);
    std::lock_guard lock(model.ModelLock);
    TEditorAnswer answer;
    int caster_type = CasterType(model);
    // A body without "fields" reads as an empty object, so the answer is the model's own slab
    // passed through SetMesh.
    const TSlab slab = Staged(model, body.value("fields", json::object()), answer, caster_type);
    if (!answer.Written()) throw TEditorRefusal(std::move(answer));
    return {{"fields", SlabFields(slab, caster_type)}};
  }

 private:
  static int CasterType(const TInitData& model) {
    return model.VoCaster ? static_cast<int>(model.VoCaster->CasterType) : 0;
  }

  // The slab as the fields make it: width and caster type, then the chosen mode's three
  // values with the other three recomputed from them.
  static TSlab Staged(const TInitData& model, const json& fields, TEditorAnswer& answer,
                      int& caster_type) {
    TSlab s = Need(model.VoSlab);
    TFieldReader read(fields, answer);
    // The mode starts from the slab's own, so a request without "Mode" keeps the current one.
    int mode = s.nodeYes ? kModeNodes : kModeElements;
    read.Number("Width", s.Width, kWidthLimits);
    read.Choice("CasterType", caster_type, 3);
    read.Choice("Mode", mode, 2);
    read.Integer("nw", s.nw, 2, kNodeCountMax);
    read.Integer("nh", s.nh, 2, kNodeCountMax);
    read.Integer("nz", s.nz, 2, kNodeCountMax);
    read.Number("dw", s.dw, kElementLimits);
    read.Number("dh", s.dh, kElementLimits);
    read.Number("dz", s.dz, kElementLimits);
    s.nodeYes = mode == kModeNodes;
    // Run after nodeYes is set, because it recomputes the values of the mode not chosen from those
    // of the chosen one.
    s.SetMesh();
    return s;
  }
};

}  // namespace

std::unique_ptr<TEditor> MakeSlabEditor() { return std::make_unique<TSlabEditor>(); }

}  // namespace tavora
