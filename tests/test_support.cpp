/*
 * Scratch folders unique per process and call, a recorder that routes reports into its own list
 * while it lives, and the steps that bring the application up for a short model run.
 * RunUntilOutputs drives the run control that StartModel creates, so StartModel comes first.
 */
#include "test_support.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "solver/konti_model.h"
#include "solver/slab.h"

namespace tavora::test {

ScratchDir::ScratchDir() {
  // The counter is shared by all ScratchDirs of the process, so two made in one process differ
  // even when the random parts collide.
  static std::atomic<int> counter{0};
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("tavora-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(rd() % 100000));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

MessageRecorder::MessageRecorder() : list_(std::make_shared<TMessageList>()) {
  // Forgets the reporter's last text before attaching, so a report from an earlier test cannot
  // count here.
  ResetReporter();
  SetMessageList(list_);
}

MessageRecorder::~MessageRecorder() { SetMessageList(nullptr); }

bool MessageRecorder::Has(int code, const std::string& kind) const {
  for (const auto& e : list_->Entries())
    if (e.code == code && (kind.empty() || e.kind == kind)) return true;
  return false;
}

int MessageRecorder::Count(int code) const {
  int n = 0;
  for (const auto& e : list_->Entries()) n += e.code == code;
  return n;
}

std::filesystem::path DataFile(const std::string& name) {
  return std::filesystem::path(TAVORA_TEST_DATA) / name;
}

void StartModel(const std::filesystem::path& dir, const std::string& caster) {
  Setting = std::make_unique<ToSetting>();
  Setting->WorkingDirectory = dir.string();
  Setting->GetFileAndDirectory();
  if (!caster.empty()) Setting->XLSConfigCaster = caster;
  DMglobal = std::make_unique<TDMglobal>();
}

void UseCoarseMesh(int nw, int nh, int nz) {
  TSlab& slab = *InitData->VoSlab;
  slab.nw = nw, slab.nh = nh, slab.nz = nz;
  slab.SetElementLengths();
}

void RunUntilOutputs(int outputs) {
  DMglobal->AfterPass = [outputs](TKontiModel&, const TKontiSnapshot& out) {
    // Sets the stop flag once the output count reaches the limit; with outputs = 3, the run stops
    // after the third output.
    if (out.Output >= outputs) StopFlag = true;
  };
  DMglobal->StartofSimulation();
  ASSERT_TRUE(DMglobal->StartYes());
  TKontiModel* model = InitData->VKontiModel.get();
  ASSERT_NE(model, nullptr);
  // Polls every 100 ms for at most 600 × 100 ms = one minute.
  for (int i = 0; i < 600 && model->Running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(model->Running()) << "the run did not stop";
}

}  // namespace tavora::test
