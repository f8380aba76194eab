// The command line: parses the options and hands over to the run control.
#include <pthread.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <ctime>
#include <iostream>
#include <optional>
#include <thread>
#include <utility>

#include "app/application.h"
#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/offline_study.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "control/cooling_mode_option.h"
#include "forecast/forecast_command.h"
#include "link/link_command.h"
#include "material/steel_export.h"
#include "sweep/sweep_command.h"
#include "sweep/sweep_coordinator.h"
#include "sweep/sweep_point.h"
#include "transient/transient_player.h"
#include "transient/transient_replay.h"
#include "transient/transient_study.h"
#include "ui/ui_guard.h"
#include "ui/ui_server.h"
#include "verify/verify_command.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

// SIGINT and SIGTERM, blocked before any thread exists, so that every thread inherits the mask
// and the signals wait to be taken instead of killing the process mid-write.
// SIGUSR2 is blocked with them: it only wakes a TSignalWatcher at its end.
sigset_t BlockStopSignals() {
  // `signals` holds only SIGINT and SIGTERM and is what the callers wait on. The wider `blocked`
  // set adds SIGUSR2 to the mask. A sigwait on the returned set, as Serve does, therefore never
  // returns for SIGUSR2.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigset_t blocked = signals;
  sigaddset(&blocked, SIGUSR2);
  // pthread_sigmask sets only the calling thread's mask, and other threads get it only by being
  // created afterwards. Each command therefore calls this before it builds TApplication or a
  // watcher.
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  return signals;
}

// Takes the stop signals on a thread of its own while it lives and hands each to `taken`. Its
// end wakes the thread at once, so that a finished run does not wait out a polling interval.
class TSignalWatcher {
 public:
  // The callback is taken as a template parameter and copied into the thread's closure, so each
  // command can pass its own capture-less lambda.
  template <class Taken>
  TSignalWatcher(sigset_t signals, Taken taken) {
    // The constructor's copy of the set also waits for SIGUSR2. The destructor's wake-up can then
    // end a sigtimedwait early, and the check below drops it without calling `taken`.
    sigaddset(&signals, SIGUSR2);
    thread_ = std::thread([this, signals, taken] {
      // {0, 200'000'000} is 0.2 s. With no signal, the wait returns -1 after at most 0.2 s, so
      // done_ is read again at least five times a second.
      const timespec poll{0, 200'000'000};
      while (!done_.load()) {
        // A taken signal is consumed from the pending set. A second SIGINT during a run therefore
        // calls `taken` again instead of ending the process.
        const int received = sigtimedwait(&signals, nullptr, &poll);
        if (received > 0 && received != SIGUSR2) taken(received);
      }
    });
  }
  // The order matters. done_ is set first, then SIGUSR2 is sent. If the thread is inside
  // sigtimedwait, it returns at once. If the signal lands between the done_ check and the wait, it
  // stays pending, because BlockStopSignals left it blocked, and the next wait takes it
  // immediately. join makes sure `taken` never runs after the watcher is gone.
  ~TSignalWatcher() {
    done_ = true;
    pthread_kill(thread_.native_handle(), SIGUSR2);
    thread_.join();
  }
  // Copying is deleted because the thread's lambda captures `this`.
  TSignalWatcher(const TSignalWatcher&) = delete;
  TSignalWatcher& operator=(const TSignalWatcher&) = delete;

 private:
  // done_ is atomic because the destructor writes it on one thread while the watcher thread reads
  // it.
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The off-line study; SIGINT or SIGTERM ends it in order, with what was computed saved.
// With a transient file, the study plays it and ends at its last row (unless `time_given`).
int Run(const std::vector<std::string>& args, tavora::TStudyOptions study,
        const std::string& transient, bool time_given) {
  using namespace tavora;
  const sigset_t signals = BlockStopSignals();
  // Locals are destroyed in reverse order: the watcher goes first, then the cooling mode, then the
  // application. Signals stop reaching InterruptStudy before the application is torn down.
  TApplication application(args, study.caster);
  TCoolingModeForThisRun cooling_for_this_run(study.cooling);
  AnnounceServers(std::cout);
  TSignalWatcher watcher(signals, [](int received) { InterruptStudy(received); });
  // An empty --transient means an ordinary off-line study of study.time seconds. Otherwise
  // `time_given` tells the transient study whether --time was set on the command line.
  if (!transient.empty())
    return RunTransientStudy(study, transient, time_given, std::cout, std::cerr);
  return RunOfflineStudy(study, std::cout, std::cerr);
}

// The replay of a logged heat; SIGINT or SIGTERM ends its recomputation in order.
int Replay(const std::vector<std::string>& args, const tavora::TReplayOptions& options) {
  using namespace tavora;
  const sigset_t signals = BlockStopSignals();
  TApplication application(args, options.caster);
  // This follows the same order as Run: mask, then application, then watcher. The only difference
  // is that no cooling mode is held for the replay.
  TSignalWatcher watcher(signals, [](int received) { InterruptStudy(received); });
  return RunReplayCommand(options, std::cout, std::cerr);
}

// A parameter study; SIGINT or SIGTERM ends it with the complete points kept.
int Sweep(const std::vector<std::string>& args, const tavora::TSweepOptions& options) {
  using namespace tavora;
  const sigset_t signals = BlockStopSignals();
  // Sweep builds no TApplication here. The watcher only records the signal number in SweepSignal,
  // and RunSweepCommand decides what to do with it.
  TSignalWatcher watcher(signals, [](int received) { SweepSignal = received; });
  return RunSweepCommand(args, options, std::cout, std::cerr);
}

// A forecast from a saved state; SIGINT or SIGTERM cancels it.
int Forecast(const std::vector<std::string>& args, const tavora::TForecastOptions& options) {
  using namespace tavora;
  const sigset_t signals = BlockStopSignals();
  TApplication application(args, options.caster);
  // The signal number is ignored: either stop signal sets ForecastCancel.
  TSignalWatcher watcher(signals, [](int) { ForecastCancel = true; });
  return RunForecastCommand(options, std::cout, std::cerr);
}

// The pace and the cooling mode of `serve`'s live runs as given on the command line.
struct TServePace {
  // Stays empty when --pace is not given, and then the settings' pace is left untouched.
  std::optional<tavora::TPace> pace;
  // Stays empty when --catch-up-time is not given.
  std::optional<double> catch_up;  ///< simulated s
  std::string cooling;             ///< empty: the settings' mode
};

// The command line's pace holds for this run only, as its caster workbook does: the settings get
// their own values back at the end, unless the simulation panel chose others meanwhile.
class TPaceForThisRun {
 public:
  explicit TPaceForThisRun(const TServePace& given) {
    using tavora::Setting;
    // With no settings object, nothing is saved or overridden, and the destructor returns at the
    // same test.
    if (!Setting) return;
    saved_ = {Setting->Pace, Setting->CatchUpTime};
    if (given.pace) Setting->Pace = *given.pace;
    if (given.catch_up) Setting->CatchUpTime = *given.catch_up;
    // given_ records the values in force after the overrides, including any the command line left
    // alone. The destructor compares against these values, not against the options.
    given_ = {Setting->Pace, Setting->CatchUpTime};
  }
  ~TPaceForThisRun() {
    using tavora::Setting;
    if (!Setting) return;
    // Each field is restored on its own, and only if it still holds the run's value. Example:
    // saved catch-up 0, given 300. If the panel set 600 meanwhile, 600 stays; if it is still 300,
    // it goes back to 0. When an option was not given, saved and given are equal and the write
    // changes nothing.
    if (Setting->Pace == given_.first) Setting->Pace = saved_.first;
    if (Setting->CatchUpTime == given_.second) Setting->CatchUpTime = saved_.second;
  }
  TPaceForThisRun(const TPaceForThisRun&) = delete;
  TPaceForThisRun& operator=(const TPaceForThisRun&) = delete;

 private:
  // Both pairs are value-initialised and stay so when Setting is null. The destructor then returns
  // before reading them.
  std::pair<tavora::TPace, double> saved_{}, given_{};
};

// Runs the model until SIGINT or SIGTERM, then shuts it down in order.
int Serve(const std::vector<std::string>& args, const std::string& caster, bool start,
          int data_port, const std::string& data_host, tavora::TUiOptions ui,
          const TServePace& pace,
          const std::optional<tavora::TServeLink>& link = std::nullopt) {
  using namespace tavora;
  // Serve has no TSignalWatcher. Its main thread takes the stop signal itself with the sigwait
  // below, so this set must stay blocked for the whole function.
  sigset_t signals = BlockStopSignals();
  // The message list exists before the model, so that the start-up's reports reach it.
  SetMessageList(std::make_shared<TMessageList>());
  TApplication application(args, caster);
  // Reverse destruction order: the link keeper, the UI server, the cooling mode, the pace, then
  // the application. The settings get their values back while the application still exists.
  TPaceForThisRun pace_for_this_run(pace);
  TCoolingModeForThisRun cooling_for_this_run(pace.cooling);
  // Both steps are skipped when the application left DMglobal null.
  if (DMglobal) InstallTransientInput(*DMglobal);
  // The application's runs are live: they keep the settings' pace against the wall clock.
  if (DMglobal) DMglobal->PaceFromSettings = true;
  // The host is copied before `ui` is moved into the server, because the loopback warning below
  // still needs it.
  const std::string ui_host = ui.Host;
  TUiServer user_interface(std::move(ui));
  // If the interface cannot listen, the function returns 1 before any simulation start or data
  // server.
  if (!user_interface.Start()) {
    std::cerr << "tavora: the user interface cannot listen (see the log)\n";
    return 1;
  }
  // IsLoopbackHost only decides whether the warning is printed; the server keeps listening either
  // way.
  if (!IsLoopbackHost(ui_host))
    std::cerr << "tavora: warning: the user interface listens on " << ui_host
              << ", beyond this computer: anyone who reaches that address can open it\n";
  std::cout << "open " << user_interface.Address() << " in a browser" << std::endl;
  // The demonstration's run takes the plant's values as they come.
  if (link && link->OutsideInputs && Setting) Setting->CalcultionMode = 1;
  // The simulation's set-up first: the data server's writers then find a complete model.
  if (start) {
    // A failed start is only reported. Serve goes on with the interface, from which a simulation
    // can still be started.
    DMglobal->StartofSimulation();
    std::cout << (DMglobal->StartYes() ? "simulation started"
                                       : "simulation not started (see the log)")
              << std::endl;
  }
  // data_port is 0 when --data-port is absent, and then no data server starts. A given port passed
  // CLI::Range(1, 65535).
  if (data_port > 0 && !DMglobal->StartDataServer(data_port, data_host)) {
    std::cerr << "tavora: the data server cannot listen on port " << data_port << "\n";
    return 1;
  }
  AnnounceServers(std::cout);
  // The gateway goes before the model: its last heartbeat says the model has stopped.
  std::unique_ptr<TLinkKeeper> plant_link;
  // The assignment inside the condition keeps StartServeLink's result in plant_link, and a null
  // result ends with status 1. Without a link the call is never made and plant_link stays empty.
  if (link && !(plant_link = StartServeLink(*link, user_interface.Address(), std::cerr)))
    return 1;
  int received = 0;
  // This blocks the main thread until SIGINT or SIGTERM. `received` is filled but unused, and
  // returning runs the destructors in their reverse order.
  sigwait(&signals, &received);
  std::cout << "stopping" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavora;
  CLI::App app{"Tavora - dynamic 3-D solidification model of the continuous casting of steel"};
  app.set_version_flag("--version", std::string(TAVORA_VERSION));
  // Zero or one subcommand is accepted. With none, every `parsed()` test below fails and the help
  // text is printed.
  app.require_subcommand(0, 1);

  TStudyOptions study;
  // speed and tcast are parsed into locals and copied into `study` only when given (see
  // `*speed_option`). Otherwise TStudyOptions keeps its own defaults.
  double speed = 0, tcast = 0;
  auto* run = app.add_subcommand(
      "run", "the off-line study: compute S seconds of casting, save the results");
  run->add_option("--time", study.time, "simulated seconds of casting")
      ->check(CLI::Range(1.0, 1e7));
  run->add_option("--caster", study.caster,
                  "caster workbook (default: the settings' one, else the built-in plant)")
      ->check(CLI::ExistingFile);
  auto* speed_option = run->add_option("--speed", speed, "casting speed, m/min");
  auto* tcast_option = run->add_option("--tcast", tcast, "casting temperature, °C");
  run->add_flag("--realtime", study.realtime,
                "cast length follows the clock, not the simulated time");
  std::string cooling_mode;
  // One validator is shared by the --cooling options of run, serve and forecast, and it accepts
  // the names in any case.
  const auto cooling_names =
      CLI::IsMember({"plant", "curve", "dynamic", "target", "length"}, CLI::ignore_case);
  run->add_option("--cooling", cooling_mode,
                  "cooling mode of the study: plant (the zones' flows as given), curve, "
                  "dynamic, target (zone-end surface temperatures held on their targets) or "
                  "length (the metallurgical length held); default: the settings' mode")
      ->check(cooling_names);
  std::string transient_file;
  // The option's handle is kept so that count() after parsing tells whether --time was given. A
  // default value of study.time cannot show that.
  auto* time_option = run->get_option("--time");
  run->add_option("--transient", transient_file,
                  "transient file (workbook or CSV) whose casting conditions drive the study; "
                  "the study ends at its last row unless --time is given");

  TReplayOptions replay_options;
  auto* replay = app.add_subcommand(
      "replay",
      "recompute a logged heat from molten steel with its logged casting conditions and compare "
      "the recomputed lengths and surface temperatures with the logged ones (a report in the "
      "output folder)");
  // A positional argument: `tavora replay Heat1.XLSX`. CLI11 rejects a missing or absent file
  // before any command runs.
  replay->add_option("log", replay_options.log, "the heat's channel log (Heat*.XLSX)")
      ->required()
      ->check(CLI::ExistingFile);
  replay
      ->add_option("--caster", replay_options.caster,
                   "caster workbook (default: the settings' one, else the built-in plant)")
      ->check(CLI::ExistingFile);
  bool replay_progress = false;
  replay->add_flag("--progress", replay_progress,
                   "progress lines even when the output is no terminal (for the user interface)");

  bool serve_start = false;
  int data_port = 0;
  auto* serve = app.add_subcommand(
      "serve",
      "the application: model, web user interface, HTTP data server, until SIGINT or SIGTERM");
  serve->add_flag("--start", serve_start, "start a simulation (live mode)");
  std::string serve_cooling;
  serve->add_option("--cooling", serve_cooling,
                    "cooling mode of the live runs: plant, curve, dynamic, target or length "
                    "(default: the settings' mode)")
      ->check(cooling_names);
  std::string data_host;
  serve->add_option("--data-host", data_host,
                    "address the HTTP data server listens on (default: the settings' address, "
                    "else 127.0.0.1; 0.0.0.0: every interface, without authentication)");
  serve->add_option("--data-port", data_port, "port of the HTTP data server")
      ->check(CLI::Range(1, 65535));
  std::string serve_pace;
  double serve_catch_up = 0;
  // The handle is kept so that ParsePace runs only when --pace was given; an empty optional leaves
  // the settings' pace.
  auto* pace_option =
      serve
          ->add_option("--pace", serve_pace,
                       "pace of the live run: realtime (follow the clock), catchup (as fast as "
                       "possible to the steady state, then real time) or fast (default: the "
                       "settings' pace, else catchup)")
          ->check(CLI::IsMember({"realtime", "catchup", "fast"}, CLI::ignore_case));
  auto* catch_up_option =
      serve
          ->add_option("--catch-up-time", serve_catch_up,
                       "simulated seconds of a catch-up (default: until the steady state)")
          ->check(CLI::Range(0.0, 1e7));

  TUiOptions ui;
  std::string web_root, serve_caster;
  serve
      ->add_option("--caster", serve_caster,
                   "caster workbook (default: the settings' one, else the built-in plant)")
      ->check(CLI::ExistingFile);
  // --ui-port is registered on both serve and link and binds the same ui.Port. Only one of them
  // can be parsed in a run.
  serve->add_option("--ui-port", ui.Port, "port of the web user interface (0: any free port)")
      ->check(CLI::Range(0, 65535));
  serve->add_option("--ui-host", ui.Host, "address the web user interface listens on");
  serve
      ->add_option("--folder-root", ui.FolderRoot,
                   "folder in which the folders chosen in the user interface must lie (default: "
                   "the settings' root, else the working folder)")
      ->check(CLI::ExistingDirectory);
  serve->add_option("--web-root", web_root, "folder of the built front end")
      ->check(CLI::ExistingDirectory);

  std::string serve_link;
  serve->add_option("--link", serve_link, "plant link: start the OPC UA gateway with this mapping file")
      ->check(CLI::ExistingFile);

  TLinkOptions link_options;
  bool link_demo = false;
  // The demonstration's plant simulator port when --opc-port is not given.
  int link_demo_port = 48410;
  auto* link = app.add_subcommand(
      "link",
      "plant link: the OPC UA gateway between the caster's controllers and the model (beside "
      "`tavora serve`), or --demo: plant simulator, gateway and model together on loopback");
  link->add_option("config", link_options.Config, "mapping file (JSON)")
      ->check(CLI::ExistingFile);
  link->add_option("--model", link_options.Model,
                   "address of the model's user interface (default http://127.0.0.1:8080/)");
  link->add_option("--endpoint", link_options.Endpoint,
                   "OPC UA endpoint instead of the mapping file's");
  link->add_flag("--demo", link_demo,
                 "the demonstration: plant simulator, gateway and a live model on loopback");
  link->add_option("--opc-port", link_demo_port, "port of the demonstration's plant simulator")
      ->check(CLI::Range(1, 65535));
  link->add_option("--ui-port", ui.Port, "port of the demonstration's web user interface")
      ->check(CLI::Range(0, 65535));

  TForecastOptions forecast_options;
  double forecast_speed = 0, forecast_tcast = 0, forecast_limit = 0;
  auto* forecast = app.add_subcommand(
      "forecast",
      "look ahead from a saved state: lengths, shell and surface temperatures over a horizon "
      "after a change of speed or casting temperature");
  forecast
      ->add_option("--state", forecast_options.state,
                   "state file to start from (default: the strand's own state file)")
      ->check(CLI::ExistingFile);
  forecast
      ->add_option("--caster", forecast_options.caster,
                   "caster workbook (default: the settings' one, else the built-in plant)")
      ->check(CLI::ExistingFile);
  forecast->add_option("--speed", forecast_speed, "casting speed from now on, m/min")->required();
  forecast->add_option("--ramp", forecast_options.ramp, "seconds to reach the speed (0: a step)")
      ->check(CLI::Range(0.0, 21600.0));
  auto* forecast_tcast_option =
      forecast->add_option("--tcast", forecast_tcast, "casting temperature from now on, °C");
  forecast->add_option("--horizon", forecast_options.horizon, "seconds to look ahead")
      ->check(CLI::Range(1.0, 21600.0));
  auto* forecast_limit_option = forecast->add_option(
      "--limit", forecast_limit, "length limit from the meniscus, mm (default: the machine end)");
  // The flag's handle is kept so that --cooling can exclude it: giving both is a parse error.
  auto* forecast_curve = forecast->add_flag(
      "--curve", forecast_options.curve,
      "the zones' water follows their cooling curves at the new speed");
  forecast
      ->add_option("--cooling", forecast_options.cooling,
                   "cooling mode whose loops set the zones' water during the forecast: plant "
                   "(the flows held), curve, dynamic, target or length; default: the settings' "
                   "mode")
      ->check(cooling_names)
      ->excludes(forecast_curve);
  forecast->add_flag("--advice", forecast_options.advice,
                     "also find the highest speed that keeps the metallurgical length inside "
                     "the limit");

  auto* steel_export =
      app.add_subcommand("steel-export", "write the model steel's workbook, XML and MAT file");

  TVerifyOptions verify_options;
  auto* verify = app.add_subcommand(
      "verify",
      "the verification suite: the solver against closed-form solidification, the energy "
      "balance, an independent slice reference and the mesh convergence; a table and a report "
      "in the output folder, exit status 0 only when every check passes");
  verify->add_flag("--quick", verify_options.Quick, "the quick subset (under half a minute)");

  TSweepOptions sweep_options;
  auto* sweep = app.add_subcommand(
      "sweep",
      "a parameter study: every point of the plan from molten steel to its steady state, in "
      "worker processes (or over the ranks of mpirun / srun); a table and plots in the output "
      "folder; a rerun computes only the points still missing");
  sweep->add_option("plan", sweep_options.Plan, "the plan file (JSON)")->required()->check(CLI::ExistingFile);
  sweep->add_option("--jobs", sweep_options.Jobs,
                    "points computed at once (default: the processors here; 1 per rank under MPI)")
      ->check(CLI::Range(1, 1024));
  // The process of one point, started by sweep in the point's folder.
  auto* sweep_point = app.add_subcommand("sweep-point", "")->group("");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the message or help and returns CLI11's status, which is 0 for --help and
    // --version. Example: `tavora verify --bogus` exits with 2, while `tavora verify --help` keeps
    // 0. Only argv[1] is tested, so the mapping applies when verify is the first word.
    const int status = app.exit(e);
    // Bad usage of verify has a status of its own, apart from a failed check (1).
    return status != 0 && argc > 1 && std::string(argv[1]) == "verify" ? 2 : status;
  }

  // The subcommands are tested one after another. Since at most one can be parsed, the first match
  // returns and the rest are never reached.
  if (run->parsed()) {
    if (*speed_option) study.speed = speed;
    if (*tcast_option) study.tcast = tcast;
    study.cooling = cooling_mode;
    // The progress lines are shown only when stdout is a terminal.
    study.progress = ::isatty(STDOUT_FILENO) != 0;
    return Run(Arguments(argc, argv), study, transient_file, time_option->count() > 0);
  }
  if (replay->parsed()) {
    // --progress forces the lines even when stdout is a pipe, for example when the user interface
    // reads them.
    replay_options.progress = replay_progress || ::isatty(STDOUT_FILENO) != 0;
    return Replay(Arguments(argc, argv), replay_options);
  }
  if (sweep->parsed()) {
    sweep_options.Progress = ::isatty(STDOUT_FILENO) != 0;
    return Sweep(Arguments(argc, argv), sweep_options);
  }
  if (sweep_point->parsed()) return RunSweepPoint(std::cout, std::cerr);
  if (forecast->parsed()) {
    // --speed is required, so it is copied unconditionally; --tcast and --limit only when present.
    forecast_options.speed = forecast_speed;
    if (*forecast_tcast_option) forecast_options.tcast = forecast_tcast;
    if (*forecast_limit_option) forecast_options.limit = forecast_limit;
    return Forecast(Arguments(argc, argv), forecast_options);
  }
  if (serve->parsed()) {
    ui.WebRoot = FindWebRoot(web_root);
    TServePace pace;
    if (*pace_option) pace.pace = ParsePace(serve_pace);
    if (*catch_up_option) pace.catch_up = serve_catch_up;
    pace.cooling = serve_cooling;
    std::optional<TServeLink> served_link;
    // A TServeLink is built only from a non-empty --link, so Serve starts no gateway otherwise.
    if (!serve_link.empty()) served_link = TServeLink{{serve_link, {}, {}}, false};
    return Serve(Arguments(argc, argv), serve_caster, serve_start, data_port, data_host,
                 std::move(ui), pace,
                 served_link);
  }
  if (link->parsed()) {
    if (!link_demo) {
      // CLI11 treats the mapping file as optional, so its absence is checked here. The status 2
      // matches a usage error.
      if (link_options.Config.empty()) {
        std::cerr << "tavora link: a mapping file is needed (or --demo)\n";
        return 2;
      }
      return RunLinkCommand(link_options, std::cerr);
    }
    // `demo` lives until Serve returns, so the plant simulator runs for the whole live session.
    // Serve then gets no caster, a started simulation, data port 0 (no data server), the default
    // pace and the demo's link.
    TLinkDemo demo(link_demo_port);
    if (!demo.Start(std::cerr)) return 1;
    ui.WebRoot = FindWebRoot({});
    return Serve(Arguments(argc, argv), {}, true, 0, {}, std::move(ui), {}, demo.ServeLink());
  }
  if (verify->parsed()) {
    // verify and steel-export build the application without a caster argument, and it lives until
    // the command returns.
    TApplication application(Arguments(argc, argv));
    return RunVerifyCommand(verify_options, std::cout, std::cerr);
  }
  if (steel_export->parsed()) {
    TApplication application(Arguments(argc, argv));
    return SteelExport(*InitData, Setting->DirOutput, std::cout);
  }
  // Reached only when no subcommand was given; the help text is printed and the exit status is 0.
  std::cout << app.help();
  return 0;
}
