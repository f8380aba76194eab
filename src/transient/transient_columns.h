// The casting conditions a transient input may carry: one name per quantity, shared by the
// transient file's columns and the outside-change route, with its unit, its kind and the range a
// value must lie in. Applying a set of values writes them into the model as the editors write the
// same fields.
//
// Names (zones count from 1, faces are SR, LR, LEFT, RIGHT):
//   speed            casting speed, m/min
//   tcast            casting temperature, °C
//   level            meniscus level, mm below the mould top
//   mode             operation mode code
//   zoneN.flow       water flow of secondary-cooling zone N, l/min
//   zoneN.pressure   water pressure of zone N
//   mould.F.flow     water flow of mould face F, l/min
//   mould.F.tin      water temperature into mould face F, °C
//   mould.F.tout     water temperature out of mould face F, °C
//   length           cast length measured by the drives, mm
//   heat             heat number
//   grade            steel grade name (text)
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavora {

class TInitData;

enum class TTransientKind { Number, Integer, Text };

struct TTransientColumn {
  std::string Name;
  std::string Unit;
  TTransientKind Kind = TTransientKind::Number;
  double Min = 0, Max = 0;  ///< accepted range of a number
};

/// A value of a transient input: a number, or a text for the text columns.
using TTransientValue = std::variant<double, std::string>;

/// The column of that name (matched without regard to case), or nothing for an unknown name.
std::optional<TTransientColumn> TransientColumn(const std::string& name);

/// Every fixed name and one example of each numbered family, for the manual and the answers.
std::vector<std::string> TransientColumnNames();

/// Why `value` does not fit `column` (a text in a number column, a number outside the range, a
/// fraction in a whole-number column), or an empty text when it fits.
std::string TransientValueProblem(const TTransientColumn& column, const TTransientValue& value);

/// A value the model did not take, and why.
struct TTransientRefusal {
  std::string Name;
  std::string Reason;
};

/// Writes the values into the model as the editors write the same fields (the heat, the
/// secondary cooling and the mould editors; the operation mode, the drives' length and the grade
/// straight into their objects). The caller holds the model lock; the solver takes the values at
/// its next pass. Values must have been checked with TransientValueProblem; a zone the plant does
/// not have is refused. Returns what was refused.
std::vector<TTransientRefusal> ApplyTransientValues(
    TInitData& model, const std::vector<std::pair<std::string, TTransientValue>>& values);

}  // namespace tavora
