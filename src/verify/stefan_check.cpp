#include "verify/stefan_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/report_message.h"
#include "solver/konti_model.h"

namespace tavora {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
/// Surroundings hotter than any node: the faces towards them carry nothing.
constexpr double kAdiabatic = 1e4;
/// The middle of the three slices: away from the meniscus slice, which always shows the
/// casting temperature, and from the end slice.
constexpr int kSlice = 1;
/// Outputs every this many seconds; the case's times are multiples of it.
constexpr double kOutput = 10;
constexpr double kStepMargin = 0.9;
constexpr double kLongStepFactor = 1.5;

/// The material of the case as the solver's host hands it to the tables, and the faces.
class TStefanHost : public TKontiHost {
 public:
  TStefanHost(const TStefanCase& c, std::vector<std::vector<double>>& kept) : c_(c), kept_(kept) {}

  double Conductivity(double) override {
    return c_.Problem.Conductivity * c_.SolverConductivityFactor;
  }
  double Density(double) override { return c_.Problem.Density; }
  // Linear below the solidus, the latent heat added uniformly over the freezing range, linear
  // again above the liquidus; J/kg.
  double Enthalpy(double T) override {
    const TStefanProblem& p = c_.Problem;
    const double latent = p.LatentHeat * c_.SolverLatentFactor;
    const double fraction = std::clamp((T - p.Solidus) / (p.Liquidus - p.Solidus), 0.0, 1.0);
    return p.HeatCapacity * T + latent * fraction;
  }
  void CopyBoundaryMaps(TBoundaryMaps& maps) override {
    std::fill(maps.ALFXH.begin(), maps.ALFXH.end(), c_.FaceCoefficient);
    std::fill(maps.TOMH.begin(), maps.TOMH.end(), c_.Problem.Face);
    std::fill(maps.TOMD.begin(), maps.TOMD.end(), kAdiabatic);
    std::fill(maps.TOMY.begin(), maps.TOMY.end(), kAdiabatic);
  }
  void AuxiliaryPass(TKontiModel&, const TKontiSnapshot& out, bool) override {
    for (std::size_t i = 0; i < c_.Times.size(); ++i) {
      if (std::fabs(out.ComputeTime - c_.Times[i]) > 1e-6) continue;
      std::vector<double>& T = kept_[i];
      T.resize(static_cast<std::size_t>(out.jek));
      for (int y = 0; y < out.jek; ++y) T[static_cast<std::size_t>(y)] = out.T(0, y, kSlice);
    }
  }

 private:
  const TStefanCase& c_;
  std::vector<std::vector<double>>& kept_;
};

void CheckCase(const TStefanCase& c, const TStefanSolution& exact) {
  if (c.Times.empty()) throw std::runtime_error("no times to compare at");
  for (double t : c.Times)
    if (!(t > 0) || std::fabs(t / kOutput - std::round(t / kOutput)) > 1e-9)
      throw std::runtime_error(fmt::format("time {} s is not a positive multiple of {} s", t, kOutput));
  const double last = *std::max_element(c.Times.begin(), c.Times.end());
  const double reach = exact.LiquidusFront(last) + 4 * std::sqrt(c.Problem.SolidDiffusivity() * last);
  if (c.Depth < reach)
    throw std::runtime_error(fmt::format(
        "a depth of {:.0f} mm is too shallow for a semi-infinite melt: the cooling reaches {:.0f} mm "
        "at {} s",
        c.Depth * 1e3, reach * 1e3, last));
}

/// The solver on the one-dimensional mesh of the case.
void SetUpModel(const TStefanCase& c, TKontiModel& model, TStefanHost& host) {
  model.Host = &host;
  model.iek = 2;
  model.jek = static_cast<int>(std::lround(c.Depth / c.Spacing)) + 1;
  model.kk = 3;
  model.xek = c.Spacing;
  model.yek = (model.jek - 1) * c.Spacing;
  // Slices half a kilometre long: the heat the meniscus slice hands down is nothing against the
  // flow through the depth.
  model.zek = 1000;
  model.SlabLength = model.zek * 1000;
  model.Slabnz = model.kk;
  model.Slabdz = model.SlabLength / (model.kk - 1);
  model.vmpm = 0;
  model.tp = c.Problem.Initial;
  model.OperationMode = 3;
  model.Clock = TKontiClock::Offline;
  model.Threads = 1;
  model.ChooseThreads = false;
  model.tisk = kOutput;
  model.ckk = 1;
  model.StopAfter = *std::max_element(c.Times.begin(), c.Times.end());
}

/// Steps of a power of two seconds inside the stability limit: the steps then add up to every
/// output exactly, and the profiles are taken at the stated times.
double PowerOfTwoStep(double limit) {
  double step = 1;
  while (kLongStepFactor * step > kStepMargin * limit && step > 1e-6) step /= 2;
  return step;
}

}  // namespace

double FrontDepth(const std::vector<double>& T, double dx, double level) {
  for (std::size_t j = 0; j < T.size(); ++j) {
    if (T[j] < level) continue;
    if (j == 0) return 0.0;
    return (static_cast<double>(j - 1) + (level - T[j - 1]) / (T[j] - T[j - 1])) * dx;
  }
  return kNaN;
}

TStefanOutcome RunStefanCheck(const TStefanCase& c) {
  const TStefanSolution exact(c.Problem);
  CheckCase(c, exact);
  TStefanOutcome outcome;
  outcome.Mu = exact.Mu();
  outcome.Nu = exact.Nu();
  const double last = *std::max_element(c.Times.begin(), c.Times.end());
  outcome.Penetration = 4 * std::sqrt(c.Problem.SolidDiffusivity() * last);

  std::vector<std::vector<double>> kept(c.Times.size());
  TStefanHost host(c, kept);
  std::atomic<bool> stop{false};
  TKontiModel model;
  SetUpModel(c, model, host);
  model.StopSignal = &stop;
  {
    TReportRedirect quiet([](const TMessageEntry&) {});
    if (!model.StartVypoctu()) throw std::runtime_error("the solver could not be prepared");
    model.PrepareSteps();
    model.ckk = PowerOfTwoStep(model.StableStep());
    outcome.Step = model.ckk;
    model.Execute();
    model.WaitFor();
  }
  if (model.Failed()) throw std::runtime_error("the solver failed");

  const TStefanProblem& p = c.Problem;
  for (std::size_t i = 0; i < c.Times.size(); ++i) {
    const double t = c.Times[i];
    const std::vector<double>& T = kept[i];
    if (T.empty()) throw std::runtime_error(fmt::format("no output at {} s", t));
    const std::string when = fmt::format("at {:.0f} s", t);
    outcome.Rows.push_back(RelativeRow("Stefan: solidus front " + when, "mm",
                                       FrontDepth(T, c.Spacing, p.Solidus) * 1e3,
                                       exact.SolidusFront(t) * 1e3, c.FrontRelative,
                                       c.FrontAbsolute * 1e3, 2));
    outcome.Rows.push_back(RelativeRow("Stefan: liquidus front " + when, "mm",
                                       FrontDepth(T, c.Spacing, p.Liquidus) * 1e3,
                                       exact.LiquidusFront(t) * 1e3, c.FrontRelative,
                                       c.FrontAbsolute * 1e3, 2));
    TStefanProfile profile;
    profile.Time = t;
    double worst = 0;
    for (std::size_t j = 0; j < T.size(); ++j) {
      const double x = static_cast<double>(j) * c.Spacing;
      const double reference = exact.Temperature(x, t);
      worst = std::max(worst, std::fabs(T[j] - reference));
      profile.X.push_back(x);
      profile.Computed.push_back(T[j]);
      profile.Reference.push_back(reference);
    }
    outcome.Rows.push_back(TCheckRow{"Stefan: largest |T - T exact| through the depth " + when, "K",
                                     worst, 0.0, c.TemperatureTolerance});
    outcome.Profiles.push_back(std::move(profile));
  }
  return outcome;
}

}  // namespace tavora
