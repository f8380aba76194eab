// The configuration editors' common frame. An editor loads its controls from the model objects,
// writes them back all or nothing (a field that does not fit refuses the whole write, so nothing
// is half-written), reports its opening and closing, and carries the actions of its buttons.
// Editors are stateless: the controls live in the page; the server keeps no editor open.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavora {

class TInitData;

/// Code of a write that an editor refused because a field does not fit.
inline constexpr int kCodeEditorRefused = 840;

/// The answer to a write: per field, why it was refused (nothing is written when any field is
/// refused) or a note that its value was limited.
struct TEditorAnswer {
  std::map<std::string, std::string> Errors;
  std::map<std::string, std::string> Notes;
  bool Written() const { return Errors.empty(); }
};

/// A refused action (a button that cannot act now): HTTP status, message code and text, and
/// for fields that do not fit, the answer with their errors.
class TEditorRefusal : public std::runtime_error {
 public:
  TEditorRefusal(int status, int code, const std::string& text)
      : std::runtime_error(text), Status(status), Code(code) {}
  /// The fields of an action's write do not fit (840); nothing was written.
  explicit TEditorRefusal(TEditorAnswer answer)
      : TEditorRefusal(422, kCodeEditorRefused, "Values not written: a field does not fit") {
    Fields = std::move(answer);
  }
  int Status;
  int Code;
  TEditorAnswer Fields;
};

/// Throws the refusal of a request whose body does not fit its action (809).
[[noreturn]] void RefuseRequest();

/// The model object an editor works on; a container without it refuses the request (420).
template <class T>
T& Need(const std::unique_ptr<T>& object) {
  if (!object) throw TEditorRefusal(503, 420, "Exception of init class and read configuration");
  return *object;
}

/// Limits of a numeric control: the value is kept within [Min, Max]; Step is the arrows'.
struct TNumberLimits {
  double Min = 0;
  double Max = 0;
  double Step = 1;
};

/// Reads the fields of a write over the values they replace. An absent field keeps its value;
/// a field of the wrong kind (a text where a number belongs) is an error; a number outside its
/// limits is limited to them and noted, as the control itself limits what is typed. Texts are
/// the program's own (English); the page translates them.
class TFieldReader {
 public:
  TFieldReader(const nlohmann::json& fields, TEditorAnswer& answer);

  void Number(const std::string& name, double& value, const TNumberLimits& limits);
  /// A number that only has to be finite.
  void Number(const std::string& name, double& value);
  /// An integer within [min, max], limited like Number.
  void Integer(const std::string& name, int& value, int min, int max);
  /// An index into a list of `count` choices; an index outside the list is an error unless it
  /// is the value held already.
  void Choice(const std::string& name, int& value, std::size_t count);
  void Text(const std::string& name, std::string& value);
  void Flag(const std::string& name, bool& value);
  /// Records an error of a field that a caller checks itself.
  void Refuse(const std::string& name, const std::string& text);

 private:
  /// The field as a finite number, or nothing (absent, or refused with an error).
  std::optional<double> Find(const std::string& name);

  const nlohmann::json& fields_;
  TEditorAnswer& answer_;
};

/// The JSON of a number field's limits: [min, max, step].
nlohmann::json LimitsJson(const TNumberLimits& limits);

/// One editor. Load and Apply are called with the model lock held; Action and the reports
/// without, so that an action may call the run control.
class TEditor {
 public:
  virtual ~TEditor() = default;

  virtual void ReportOpen() const = 0;
  virtual void ReportClose() const = 0;
  /// `{"fields": {...}}` plus what the page needs to show them ("limits", "choices", tables).
  virtual nlohmann::json Load(TInitData& model) const = 0;
  /// Writes `fields` into the model when every field fits; otherwise changes nothing.
  virtual TEditorAnswer Apply(TInitData& model, const nlohmann::json& fields) const = 0;
  /// A button of the editor; the answer goes to the page. Throws TEditorRefusal when the
  /// action cannot be done; an unknown action throws one with status 404.
  virtual nlohmann::json Action(TInitData& model, std::string_view action,
                                const nlohmann::json& body) const;
};

/// The editors by address ("setting", "excel", "slab", "heat", …).
const std::map<std::string, std::unique_ptr<TEditor>>& Editors();

}  // namespace tavora
