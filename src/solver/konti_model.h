// The solidification solver: the explicit finite-volume step of the strand's enthalpy field, its
// outputs with the cast length and the casting phases, and the auxiliary thread that evaluates
// each output. The solver's core reads only plain arrays (mesh, property tables, boundary maps);
// everything else reaches it through a TKontiHost, which the container wiring implements.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "solver/pace.h"
#include "solver/step_sweep.h"
#include "solver/stop_flag.h"

namespace tavora {

class TInitData;
class TKontiModel;

/// Boundary maps of the three cooled faces, flat and 0-based: broad faces [z · iek + x], side
/// face [z · jek + y], surroundings temperatures per slice [z].
struct TBoundaryMaps {
  int iek = 0, jek = 0, kk = 0;
  std::vector<double> ALFXH, ALFXD, ALFY;     ///< heat-transfer coefficient, W/(m²·K)
  std::vector<double> QTOKXH, QTOKXD, QTOKY;  ///< imposed heat flux (≤ 0: none), W/m²
  std::vector<double> TOMH, TOMD, TOMY;       ///< surroundings temperature, °C

  /// Sizes every map for the mesh and clears it to 0.
  void Resize(int iek, int jek, int kk);
};

/// What an output hands on: the field as the store keeps it and the solver's bookkeeping.
/// Published, after the auxiliary pass of its output, as an immutable snapshot for readers.
struct TKontiSnapshot {
  int iek = 0, jek = 0, kk = 0;
  /// Temperature per node (°C, `Tminimal` − 1 where no strand is shown), [(z · jek + y) · iek + x].
  std::vector<double> Temperature;
  /// Volumetric enthalpy per node, J/m³, same layout.
  std::vector<double> Enthalpy;
  int Output = 0;  ///< number of the output in this run, from 1
  int OperationMode = 0;
  double CastLength = 0;  ///< mm
  int CastLengthIC = 0;
  double CastTime = 0;       ///< s
  double ComputeLength = 0;  ///< mm
  double ComputeTime = 0;    ///< s
  double Rozdil = 0;         ///< K
  double DBLength = 0;       ///< mm
  double TailLength = 0;     ///< mm
  bool DBYes = false;
  bool TailYes = false;
  double Elapsed = 0;  ///< clock time since the previous output, s
  std::chrono::system_clock::time_point ActualTime{};

  double T(int x, int y, int z) const { return Temperature[Index(x, y, z)]; }
  double E(int x, int y, int z) const { return Enthalpy[Index(x, y, z)]; }
  std::size_t Index(int x, int y, int z) const {
    return (static_cast<std::size_t>(z) * jek + y) * iek + x;
  }
};

/// The rest of the model as the solver sees it. Every hook has a harmless default, so a test
/// implements only what it needs. Hooks marked "solver thread" run there; AuxiliaryPass runs on
/// the auxiliary thread, never at the same time as an output.
class TKontiHost {
 public:
  virtual ~TKontiHost() = default;
  /// Steel selectors, sampled per whole degree: conductivity W/(m·K), enthalpy J/kg, density
  /// kg/m³. Defaults: 30, 700 · T and 7400.
  virtual double Conductivity(double T);
  virtual double Enthalpy(double T);
  virtual double Density(double T);
  /// The saved enthalpy state into E (layout of TKontiSnapshot) or, without one, `fill`
  /// everywhere (the default).
  virtual void ReadInitialEnthalpy(double fill, int iek, int jek, int kk, std::vector<double>& E);
  /// Rebuilds the boundary maps (at the solver start, before the first copy).
  virtual void BuildBoundary() {}
  /// Copies the current boundary maps (solver start; solver thread at every output).
  virtual void CopyBoundaryMaps(TBoundaryMaps& maps) { (void)maps; }
  /// Drive-measured strand and tail-out lengths of the heat, mm (solver thread).
  virtual void ReadDrives(double& strand_length, double& tailout_length) {
    strand_length = 0;
    tailout_length = 0;
  }
  /// After every time step (solver thread); keep it cheap.
  virtual void StepDone() {}
  /// The field store takes the output (solver thread, or the auxiliary thread just before its
  /// pass when StoreOnAuxiliaryThread).
  virtual void StoreField(const TKontiSnapshot& out) { (void)out; }
  /// true when StoreField may run on the auxiliary thread: it then reads nothing but the
  /// snapshot, and the steps go on meanwhile.
  virtual bool StoreOnAuxiliaryThread() const { return false; }
  /// One auxiliary pass after an output: process values into the solver, analysis, boundary
  /// rebuild, the enthalpy state file when save_state, channels.
  virtual void AuxiliaryPass(TKontiModel& model, const TKontiSnapshot& out, bool save_state) {
    (void)model, (void)out, (void)save_state;
  }
};

/// How the cast length and the phase lengths advance at an output.
enum class TKontiClock {
  Live,     ///< with the wall-clock time measured between outputs (a real casting)
  Offline,  ///< with the simulated output interval `tisk` (a study run as fast as possible)
};

/// The auxiliary thread: one pass per output of the solver, then it sleeps. A request while a
/// pass runs is not queued, so a pass can be skipped but never doubled; the solver waits for the
/// previous pass before its next output, so none is skipped in practice.
class TAuxKmodel {
 public:
  explicit TAuxKmodel(TKontiModel& model);
  ~TAuxKmodel();  // ends the thread after a pending pass and joins it
  TAuxKmodel(const TAuxKmodel&) = delete;
  TAuxKmodel& operator=(const TAuxKmodel&) = delete;

  /// Requests one pass for this output (ResumeAuxiliary); with store_first the pass begins by
  /// handing the output to the field store. false when the request was refused.
  bool Resume(std::shared_ptr<TKontiSnapshot> out, bool store_first = false);
  /// Sleeps until no pass is pending or running.
  void WaitIdle();
  /// Ends the thread (after a pending pass) and joins it.
  void Terminate();

  TInitData* FOwner = nullptr;
  int icount = 0;                    ///< passes since the last save of the enthalpy state
  std::atomic<bool> FStarted{true};  ///< a pass runs
  int FVynechani = 5;                ///< passes from one save of the enthalpy state to the next
  /// true after a failed pass: the thread has ended and later requests do nothing.
  bool Ended() const { return ended_.load(); }
  /// A pass is pending or running (cheap; for the steps' choice of threads).
  bool Working() const { return working_.load(std::memory_order_relaxed); }

 private:
  void Execute();
  void Pass(const std::shared_ptr<TKontiSnapshot>& out, bool store_first);

  TKontiModel& model_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::shared_ptr<TKontiSnapshot> pending_;
  bool pending_store_ = false;
  bool busy_ = false;
  bool terminate_ = false;
  std::atomic<bool> ended_{false};
  std::atomic<bool> working_{false};
  std::thread thread_;
};

class TStepTeam;

/// Where the solver thread's clock time went in a run, s: the measure of how far outputs hold up
/// the steps.
struct TSolverTimes {
  double Steps = 0;           ///< sweeping (both threads' share of a step counts once)
  double WaitEvaluation = 0;  ///< at outputs, waiting for the previous auxiliary pass
  double Outputs = 0;         ///< the rest of the outputs: copies, bookkeeping, the maps
  long StepsDone = 0;
  long TwoThreadSweeps = 0;  ///< sweeps shared by two threads
  long Sweeps = 0;
};

class TKontiModel {
 public:
  TKontiModel();   // Create
  ~TKontiModel();  // Destroy: stops and joins both threads
  TKontiModel(const TKontiModel&) = delete;
  TKontiModel& operator=(const TKontiModel&) = delete;

  // --- inputs -----------------------------------------------------------------------------
  TInitData* FOwner = nullptr;
  TKontiHost* Host = nullptr;  ///< not owned; nullptr: defaults of TKontiHost
  int OperationMode = 0;       ///< plant operation mode (2 dummy bar, 3 casting, 7 tail out)
  int Heat = 0;                ///< number of the heat
  double xek = 0;              ///< half width of the strand, m
  double yek = 0;              ///< thickness of the strand, m
  double zek = 0;              ///< modelled length below the meniscus, m (first slice at the
                               ///< meniscus, last slice at zek)
  int iek = 0;                 ///< nodes across the half width
  int jek = 0;                 ///< nodes across the thickness
  int kk = 0;                  ///< slices along the strand
  double tp = 1550;            ///< casting temperature, °C
  double vmpm = 1;             ///< casting speed, m/min
  double ckk = 0.5;            ///< basic time step, s
  double tisk = 5;             ///< output interval of simulated time, s
  double tl = 0, ts = 0;       ///< liquidus and solidus, °C
  double alt = 0;              ///< latent heat, J/kg
  double tokoli = 0;           ///< ambient temperature, °C
  int iVlastnosti = 0;         ///< property set of the tables in use (0 or 1)
  double Tminimal = 600;       ///< °C; `Tminimal` − 1 marks nodes that hold no strand
  double SlabLength = 26000;   ///< strand length of the mesh, mm
  double Slabdz = 0;           ///< element length along the strand, mm
  int Slabnz = 0;              ///< nodes along the strand of the mesh
  double CasterLength = 0;     ///< caster length, mm (DBLength when casting starts)
  TKontiClock Clock = TKontiClock::Live;
  int Threads = 2;  ///< threads that may share a step (1 or 2)
  /// With two threads allowed: use one or two, whichever the steps' timing shows to be faster
  /// (rechecked every few hundred steps). false: always Threads.
  bool ChooseThreads = true;
  /// The sweep's vector unit (default the widest the processor has; all give the same field).
  TSweepKind Kernel = WidestSweep();
  /// Simulated time, s, after whose output the loop ends (0: none). A study that ends this way
  /// ends on the same step every time, whatever the threads' timing.
  double StopAfter = 0;
  /// The stop signal the time loop reads once per step and raises when it ends: the
  /// program-wide `StopFlag` unless a run of its own (a forecast) gives it another.
  std::atomic<bool>* StopSignal = &StopFlag;
  /// The loop's pace against the wall clock: requested before the start (as fast as possible
  /// unless asked otherwise) and at any time during the run; its figures for the display.
  TPacer Pacer;

  // --- outputs (written by the solver thread at outputs) --------------------------------------
  double CastLength = 0;  ///< mm
  int CastLengthIC = 0;   ///< slice of the cast length modulo the strand length
  std::chrono::system_clock::time_point ActualTime;
  std::chrono::system_clock::time_point StartTime;
  double CastTime = 0;       ///< wall-clock (or, off-line, simulated) time over outputs, s
  double ComputeLength = 0;  ///< simulated cast length, mm
  double ComputeTime = 0;    ///< simulated time, s
  double Rozdil = 1600;      ///< change of the end centre temperature between outputs, K
  double DBLength = 0;       ///< mm
  double TailLength = 0;     ///< mm
  bool DBYes = false;
  bool TailYes = false;

  // --- state ----------------------------------------------------------------------------------
  /// Property tables, [row · 2 + set], rows 0 … 1601 (whole degrees).
  std::vector<double> KPOLE0;  ///< W/(m·K)
  std::vector<double> EPOLE0;  ///< J/m³
  double EPnula = 0;           ///< volumetric enthalpy at `tp`, J/m³
  double vps = 0;              ///< casting speed, m/s
  /// Temperature (°C) and volumetric enthalpy (J/m³) per node, [(z · jek + y) · iek + x], 0-based.
  std::vector<double> TTT;
  std::vector<double> EEE;
  TBoundaryMaps Maps;              ///< the solver's copy of the boundary maps
  std::atomic<bool> konec{false};  ///< end request of the time loop

  // --- operations -----------------------------------------------------------------------------
  /// Prepares a run: auxiliary thread, arrays, tables, initial field, boundary maps. false
  /// (with a report) when the mesh cannot be computed.
  bool StartVypoctu();
  /// Rebuilds the property tables from the host's steel selectors.
  void ZmenaMaterialu();
  /// Starts the thread body on a new thread (Resume of the suspended thread).
  void Resume();
  /// Asks the thread body to end after the current step (with its final output).
  void Terminate() { terminated_.store(true); }
  /// Joins the solver thread, then lets the auxiliary thread finish its pass and joins it.
  void WaitFor();
  bool Running() const { return running_.load(); }
  /// Waits until the run has ended or `timeout` has passed; returns Running() == false.
  bool WaitEnded(std::chrono::milliseconds timeout) const;
  /// The run ended on a failure (of the step or of the evaluation of the outputs).
  bool Failed() const { return failed_.load(); }
  /// The thread body: the time loop until `StopFlag`, Terminate or `konec`; runs on the caller.
  void Execute();

  /// One time step (dt alternates `ckk`, 1.5 · `ckk`); needs the mesh coefficients (Prepare).
  void Step();
  /// Mesh coefficients and working buffers for the steps (done by Execute before its loop).
  void PrepareSteps();
  /// Length of the last step, s.
  double LastStep() const { return dt_; }
  /// Longest step, s, that keeps the explicit update stable for the current mesh, tables,
  /// boundary maps and speed (needs PrepareSteps).
  double StableStep() const;
  /// Equal parts each step is split into so that every part respects StableStep (1: none).
  int SubSteps() const { return substeps_; }
  /// The solver thread's times of this run (complete once the thread has ended).
  const TSolverTimes& Times() const { return times_; }
  /// Threads the steps use now (1 or 2; 0 before PrepareSteps).
  int StepThreads() const;
  /// The latest published output (nullptr before the first pass has ended).
  std::shared_ptr<const TKontiSnapshot> Snapshot() const;
  /// Number of auxiliary passes that have ended in this run.
  int PassesDone() const { return passes_done_.load(); }

  // Lookups of the step, on the tables of set `iVlastnosti`.
  double GetConductivity(int z, double T) const;
  double TemperatureFromEnthalpy(double Guess, double E) const;
  static double RadiationCoefficient(double Tm, double T);
  static double ConvectionCoefficient(double Tm, double T);

  /// Node index of the flat arrays.
  std::size_t Index(int x, int y, int z) const {
    return (static_cast<std::size_t>(z) * jek + y) * iek + x;
  }

 private:
  friend class TAuxKmodel;
  friend class TStepTeam;

  TKontiHost& host();
  void BuildTables();
  void RefreshColumns();
  double EnthalpyAt(double T) const;
  void SetMeshCoefficients();
  void CopyBoundaryMaps();
  void Output();
  void PublishSnapshot(std::shared_ptr<TKontiSnapshot> out);
  std::shared_ptr<TKontiSnapshot> FreeSnapshot();
  void ReleaseBuffers();
  void UpdateSubSteps();
  /// After a step: in real time, sleeps until the wall clock has caught up with the step.
  void KeepPace();
  /// The pace's figures that follow the inputs (output interval, passage time).
  void UpdatePaceInputs();
  /// The solver thread's times of the run, as a message (at its end).
  void ReportTimes() const;

  TKontiHost default_host_;
  std::unique_ptr<TAuxKmodel> ReCalcWrite;
  std::unique_ptr<TStepTeam> team_;
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> running_{false};
  mutable std::mutex ended_mutex_;  ///< with ended_: the end of a run, for WaitEnded
  mutable std::condition_variable ended_;
  std::atomic<bool> failed_{false};
  std::atomic<int> passes_done_{0};

  int OldOperationMode = -1;
  double FDrvLength = 0, FDrvTailOut = 0;  ///< mm
  int iStepW = 1;
  int outputs_ = 0;
  int db_slice_ = 0, tail_slice_ = 0;
  double last_stored_centre_ = 0;  ///< stored temperature of the end centre node at the last output
  std::chrono::steady_clock::time_point watch_;
  double dt_ = 0;
  double time_to_output_ = 0;
  double simulated_ = 0;  ///< simulated time the steps of this run have covered, s
  TSolverTimes times_;
  int substeps_ = 1;           ///< parts of each step (stability), from UpdateSubSteps
  int substeps_reported_ = 1;  ///< largest split reported so far in this run
  /// Coldest node of the field when the split was last chosen, °C (the bound's table rows start
  /// kStabilityMargin below it).
  double coldest_ = 0;
  int steps_since_bound_ = 0;  ///< steps since the split was last chosen
  bool prepared_ = false;
  double ckk_step_ = 0;  ///< basic time step the steps use (taken at outputs), s
  double tp_step_ = 0;   ///< casting temperature the steps use (taken at outputs)
  bool maps_misfit_reported_ = false;
  std::mutex tables_mutex_;
  bool tables_changed_ = false;  ///< ZmenaMaterialu ran while the steps were using the tables

  // Mesh coefficients, separable products kept per slice kind (half or full cell length).
  double dx_ = 0, dy_ = 0, dz_ = 0;
  std::vector<double> DDZU, DDZ;                          ///< 1-based [0 … kk + 1], m
  std::vector<double> vx_[2], vy_[2], vytop_[2], cc_[2];  ///< [kind][y · iek + x] / [x]
  std::vector<double> czin_, czend_;         ///< VVZ towards an interior slice / the end faces
  std::vector<double> xkeep_;                ///< mask: 0 at x = 0 (no x inflow), else all bits
  std::vector<double> kcol_, dkcol_, ecol_;  ///< the set in use, one column each

  mutable std::mutex snapshot_mutex_;
  std::shared_ptr<const TKontiSnapshot> published_;
  std::vector<std::shared_ptr<TKontiSnapshot>> pool_;
  /// The next output's snapshot, filled by the step before it (only inside Execute's loop).
  std::shared_ptr<TKontiSnapshot> kept_;
  bool in_run_ = false;
};

}  // namespace tavora
