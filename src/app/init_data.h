// The model container: owns every model object of a run and the handful of global run
// parameters. Objects reach their siblings through their FOwner back-pointer to it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace tavora {

class Sheet;
class TInitData;
class TSlab;
class TCaster;
class ToSteel;
class TMould;
class TRollers;
class TNozzles;
class TNozzleLayout;
class TSecondaryCooling;
class THeat;
class TTemperatureFile;
class TEvalue;
class TTCPHttpDaemonXLS;
class TBoundaryCondition;
class TKontiModel;
class TVirtualValues;
class TCoolingControl;

/// The strand and strand thickness of a model object's container (1 and 200 without one): a
/// multi-record sheet row belongs to the model when it carries them, and the writers put them
/// into every row so that the rows read back.
int OwnerStrand(const TInitData* owner);
int OwnerThickness(const TInitData* owner);

/// Program-wide folders, each ending with a separator once set.
extern std::string TempDirectory;
extern std::string LogDirectory;
extern std::string ProgramDirectory;

class TInitData {
 public:
  static constexpr int IDClass = 800100;

  TInitData();   // CreateInit
  ~TInitData();  // Destroy
  TInitData(const TInitData&) = delete;
  TInitData& operator=(const TInitData&) = delete;

  /// Fills TempDirectory, LogDirectory and ProgramDirectory.
  static void GetDirectory();
  /// Starts the log, makes sure the settings exist and creates the owned objects.
  void CreateObjets();
  /// Creates the owned model objects with their defaults and owners, without the log, the
  /// settings or the channels: enough for a container of its own beside the live one (a
  /// forecast). Failures throw.
  void CreateModelObjects();
  /// Frees the owned objects.
  void DoneObjets();

  /// The strand number as two digits at least ("01"); a strand <= 0 becomes 1 first.
  std::string StrGlobalStrand();

  /// The "CONFIG" key/value sheet of the caster workbook.
  void SetFromXLS(const Sheet& sheet);
  void GetToXLS(Sheet& sheet) const;

  double Tminimal = 600.0;   ///< lowest display temperature, °C
  double Tmaximal = 1600.0;  ///< highest display temperature, °C
  int TCPportServer = 0;     ///< port of the HTTP data server; <= 0: none
  int TCPportClient = 0;
  std::string TCP_IPServer = "127.0.0.1";
  std::string TCP_IPClient = "127.0.0.1";
  std::string FileNameCaster = "TavCaster_VR01.xlsx";
  double TimeOutput = 5.0;  ///< solver output interval tisk, s
  double TimeStep = 0.5;    ///< solver time step ckk, s
  /// Shell at the mould exit below which a breakout threatens and a warning is given, mm.
  double ShellCritical = 3.0;
  int GlobalStrand = 1;
  int GlobalThickness = 200;  ///< mm
  int GlobalWidth = 0;        ///< mm
  /// Held by the auxiliary pass while it changes the plant objects and by the data server's
  /// writers while they read them, so that a workbook never mixes two states.
  std::mutex ModelLock;
  std::atomic<int> GlobalCounterModel{
      0};  ///< solver steps, back to 0 above 1 000 000 (read by servers)

  // Owned model objects (created by CreateObjets, freed by DoneObjets).
  /// The HTTP data server; nullptr unless a port is set (see TDMglobal::StartDataServer).
  std::unique_ptr<TTCPHttpDaemonXLS> VTCPHttpDaemonXLS;
  // --- model objects: each subsystem adds its own member here ---
  std::unique_ptr<TSlab> VoSlab;                  ///< strand cross-section and mesh
  std::unique_ptr<TCaster> VoCaster;              ///< caster geometry, with its segment list
  std::unique_ptr<ToSteel> VoSteel;               ///< the steel being cast
  std::unique_ptr<TMould> VoMould;                ///< the mould and its heat removal
  std::unique_ptr<TRollers> VoRollers;            ///< support rollers per row and face
  std::unique_ptr<TNozzles> VoNozzles;            ///< spray nozzle types
  std::unique_ptr<TNozzleLayout> VoNozzleLayout;  ///< rows of spray nozzles
  std::unique_ptr<TSecondaryCooling> VoSecondaryCooling;    ///< cooling zones and curves
  std::unique_ptr<THeat> VoHeat;                            ///< the heat being cast
  std::unique_ptr<TEvalue> VoEvalue;                        ///< evaluation links
  std::unique_ptr<TBoundaryCondition> VoBoundaryCondition;  ///< boundary maps of the faces
  std::unique_ptr<TTemperatureFile> VoTemperature;  ///< temperature field store and analysis
  /// The cooling mode of the runs and its loops over the zones' flows (src/control).
  std::unique_ptr<TCoolingControl> VoCoolingControl;
  /// The value channels and their per-heat log: created last, freed after DoneObjets.
  std::unique_ptr<TVirtualValues> VVirtualValues;
  /// The solver of the current run: created by the start of a simulation, not by CreateObjets;
  /// freed by the run control once its threads have ended.
  std::unique_ptr<TKontiModel> VKontiModel;

 private:
  bool created_ = false;
  bool banner_written_ = false;
};

/// The program-wide container (set by start-up only).
extern std::unique_ptr<TInitData> InitData;

}  // namespace tavora
