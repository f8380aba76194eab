/*
 * Serves the colour pictures of the temperature field (cone top and bottom, cross-sections) as PNG
 * or JPEG, and saves JPEG exports into the output folder. A request takes the published field
 * snapshot under the run mutex and a copy of the plant values under the model lock. It redraws
 * only when that snapshot or plant differs from what is kept. The kept pictures, their PNG bytes
 * and the cross-section view are all guarded by mutex_. Every export ends in Export, which
 * resolves folder, heat and strand, checks tag, chart name and JPEG bytes, writes the file and
 * reports its full path.
 */
#include "ui/picture_api.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "platform/number_format.h"
#include "results/temperature_file.h"
#include "ui/api_routes.h"
#include "ui/chart_export.h"
#include "ui/compact_answer.h"
#include "ui/ui_api.h"

namespace tavora {

namespace {

// Codes handed to ReportMessage and SendError: the first two go with the panel open/close reports,
// the rest with export and drawing outcomes.
constexpr int kCodeConeView = 233;
constexpr int kCodeCrossView = 238;
constexpr int kCodeExported = 830;
constexpr int kCodeUnknownTag = 831;
constexpr int kCodeNotJpeg = 832;
constexpr int kCodeExportFailed = 833;
constexpr int kCodeSectionOutside = 834;
constexpr int kCodeDrawingFailed = 835;

// The folder, heat and strand of an export; the caller holds the model lock.
TExportTarget ExportTarget(TInitData& model, int calculation) {
  TExportTarget target;
  // Without settings, or with an empty output folder, the export goes to the working directory
  // ".".
  target.Folder = Setting && !Setting->DirOutput.empty() ? Setting->DirOutput : ".";
  // Heat and strand keep their defaults when the model holds no heat or caster object.
  if (model.VoHeat) target.Heat = model.VoHeat->NuHeat;
  if (model.VoCaster) target.Strand = model.VoCaster->Strand;
  target.Calculation = calculation;
  return target;
}

}  // namespace

// Null means no model is loaded. Callers turn that into an error or an output number of 0. This
// takes run_mutex_ itself, so it must be called before a caller locks run_mutex_; the mutex is not
// recursive.
std::shared_ptr<const TFieldSnapshot> TPictureApi::Field() {
  std::lock_guard lock(run_mutex_);
  if (!InitData || !InitData->VoTemperature) return nullptr;
  return InitData->VoTemperature->Snapshot();
}

void TPictureApi::UpdateCone() {
  auto field = Field();
  // The throw reaches the catch in SendPicture or ExportShown and becomes a 500 answer.
  if (!field) throw std::runtime_error(kNoModelText);
  TConePlant plant;
  {
    // Only the plant copy is taken under the model lock; drawing happens after it is released.
    std::lock_guard model(InitData->ModelLock);
    plant = ConePlant(*InitData);
  }
  // The snapshot is compared by pointer, so a redraw happens only when the store publishes a new
  // object or the plant changed. Both cone pictures are always written together, so the top's
  // Field stands for both.
  if (field == cone_top_.Field && plant == cone_plant_) return;
  TConePictures pictures = DrawCone(*field, plant);
  // The PNG is encoded once per drawn state; repeated requests for the same state send the stored
  // bytes.
  cone_top_ = {field, field, EncodePng(pictures.Top), std::move(pictures.Top)};
  cone_bottom_ = {field, field, EncodePng(pictures.Bottom), std::move(pictures.Bottom)};
  cone_plant_ = plant;
}

void TPictureApi::UpdateCrossSections() {
  auto field = Field();
  if (!field) throw std::runtime_error(kNoModelText);
  TCrossSectionPlant plant;
  {
    std::lock_guard model(InitData->ModelLock);
    plant = CrossSectionPlant(*InitData);
  }
  // Each position Update returns gets one warning; "%.0f" rounds it, so 1234.6 is shown as 1235
  // mm.
  for (const double z : cross_.Update(field, plant))
    ReportMessage(kKindWarning, kCodeSectionOutside,
                  Format("Cross-section at %.0f mm lies outside the strand: left empty", z));
  // The PNG is encoded only when the view reports a change; otherwise the kept bytes are sent
  // again.
  if (cross_.Changed()) cross_png_ = EncodePng(cross_.Image());
}

void TPictureApi::SendPicture(httplib::Response& res, const std::string& name, bool jpeg) {
  std::lock_guard lock(mutex_);
  try {
    // Any name other than "cross-sections" takes the cone path. There, "cone-top" picks the top
    // PNG and any other name picks the bottom one.
    const bool cross = name == "cross-sections";
    if (cross)
      UpdateCrossSections();
    else
      UpdateCone();
    // Drawn is empty while nothing has been drawn; the output header then carries 0.
    const auto& drawn = cross ? cross_.Drawn() : cone_top_.Drawn;
    // The same URL answers with a new picture after each output, so no copy may be reused.
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Tavora-Output", std::to_string(drawn ? drawn->NumberCalculation : 0));
    // JPEGs are encoded per request and not kept; the cone's JPEG is the top stacked over the
    // bottom.
    if (jpeg)
      res.set_content(EncodeJpeg(cross ? cross_.Image() : ConeImage()), "image/jpeg");
    else
      res.set_content(cross                ? cross_png_
                      : name == "cone-top" ? cone_top_.Png
                                           : cone_bottom_.Png,
                      "image/png");
  } catch (const std::exception& e) {
    // Any failure while drawing or encoding becomes a 500 answer with its reason; the guard
    // releases mutex_.
    SendError(res, 500, kCodeDrawingFailed, std::string("Picture not drawn: ") + e.what());
  }
}

TImage TPictureApi::ConeImage() const { return StackImages(cone_top_.Image, cone_bottom_.Image); }

void TPictureApi::Export(httplib::Response& res, const std::string& tag, const std::string& jpeg,
                         int calculation, const std::string& part) {
  TExportTarget target;
  {
    // Lock order is run_mutex_ first, then ModelLock, as in the other handlers that need both.
    std::lock_guard lock(run_mutex_);
    // A missing model is answered before the request's values are checked.
    if (!InitData) return SendNoModel(res);
    std::lock_guard model(InitData->ModelLock);
    target = ExportTarget(*InitData, calculation);
  }
  // Each refusal below is a 400 answer, and nothing is written to disk.
  if (!KnownPictureTag(tag))
    return SendError(res, 400, kCodeUnknownTag, "Export refused: unknown picture tag");
  if (!part.empty() && !ValidPart(part))
    return SendError(res, 400, kCodeUnknownTag, "Export refused: unknown chart name");
  // The body's bytes must look like a JPEG before any file is written.
  if (!LooksLikeJpeg(jpeg))
    return SendError(res, 400, kCodeNotJpeg, "Export refused: not a JPEG picture");
  try {
    // ExportPicture returns the file name; if it throws, the catch below sends a 500 answer.
    const std::string name = ExportPicture(target, tag, jpeg, part);
    // With the folder ".", absolute() and lexically_normal() turn it into the working directory's
    // full path for the message and the answer.
    const std::string folder = std::filesystem::absolute(target.Folder).lexically_normal().string();
    ReportMessage(kKindMessage, kCodeExported,
                  Translate("Picture saved") + ": " + (std::filesystem::path(folder) / name).string());
    SendJson(res, {{"file", name}, {"folder", folder}});
  } catch (const std::exception& e) {
    SendError(res, 500, kCodeExportFailed, std::string("Picture not saved: ") + e.what());
  }
}

// A chart the browser rendered: the body is the JPEG, the tag names the view.
void TPictureApi::ExportChart(const httplib::Request& req, httplib::Response& res) {
  // The calculation number is 0 without a model; Export then answers no-model itself.
  const auto field = Field();
  Export(res, req.get_param_value("tag"), req.body, field ? field->NumberCalculation : 0,
         req.get_param_value("part"));
}

// A picture as it was last shown, encoded here.
void TPictureApi::ExportShown(const httplib::Request& req, httplib::Response& res) {
  const std::string view = req.get_param_value("view");
  if (view != "cone" && view != "cross-sections")
    return SendError(res, 400, kCodeUnknownTag, "Export refused: unknown picture tag");
  std::string jpeg;
  int calculation = 0;
  {
    // mutex_ is held only for drawing and encoding and is released before Export, which never
    // takes it.
    std::lock_guard lock(mutex_);
    try {
      if (view == "cone") {
        // The cone is drawn here only if nothing was drawn yet; otherwise the picture last shown
        // is exported, even when a newer output exists.
        if (!cone_top_.Drawn) UpdateCone();
        jpeg = EncodeJpeg(ConeImage());
        calculation = cone_top_.Drawn->NumberCalculation;
      } else {
        // A width of 0 means the cross-sections were never drawn.
        if (cross_.Image().Width == 0) UpdateCrossSections();
        jpeg = EncodeJpeg(cross_.Image());
        if (cross_.Drawn()) calculation = cross_.Drawn()->NumberCalculation;
      }
    } catch (const std::exception& e) {
      return SendError(res, 500, kCodeDrawingFailed, std::string("Picture not drawn: ") + e.what());
    }
  }
  // Each view has one fixed tag, and its JPEG goes through the same checks as a browser export.
  Export(res, view == "cone" ? "-U-" : "-CS-", jpeg, calculation);
}

void TPictureApi::Register(TApiRoutes& http) {
  http.Get(R"(/api/picture/(cone-top|cone-bottom|cross-sections)\.png)",
           [this](const httplib::Request& req, httplib::Response& res) {
             // The capture group is the picture name that SendPicture dispatches on.
             SendPicture(res, req.matches[1].str(), false);
           });
  http.Get(R"(/api/picture/(cone|cross-sections)\.jpg)",
           [this](const httplib::Request& req, httplib::Response& res) {
             SendPicture(res, req.matches[1].str(), true);
           });
  // Opening or closing a panel only reports a message and answers the caption; no picture state
  // changes.
  http.Post(R"(/api/picture/(cone|cross-sections)/(open|close))", [](const httplib::Request& req,
                                                                     httplib::Response& res) {
    const bool cone = req.matches[1].str() == "cone";
    const bool open = req.matches[2].str() == "open";
    const char* text = cone ? (open ? "The panel of temperature field color open"
                                    : "The panel of temperature field color closed.")
                            : (open ? "The panel of cross section temperature field color open"
                                    : "The panel of cross section temperature field color closed.");
    ReportMessage(kKindMessage, cone ? kCodeConeView : kCodeCrossView, Translate(text));
    SendJson(res, {{"caption", UiText("Graph of temperature field of caster")}});
  });
  // The name "Export JPG" would give, for the downloads of "Export To Jpg" and "Export".
  http.Get("/api/export/name", [this](const httplib::Request& req, httplib::Response& res) {
    // The same checks as Export, but both failures answer with the one "unknown picture tag" text.
    const std::string tag = req.get_param_value("tag");
    const std::string part = req.get_param_value("part");
    if (!KnownPictureTag(tag) || (!part.empty() && !ValidPart(part)))
      return SendError(res, 400, kCodeUnknownTag, "Export refused: unknown picture tag");
    // Taken before run_mutex_ is locked below, because Field locks it itself.
    const auto field = Field();
    TExportTarget target;
    {
      std::lock_guard lock(run_mutex_);
      if (!InitData) return SendNoModel(res);
      std::lock_guard model(InitData->ModelLock);
      target = ExportTarget(*InitData, field ? field->NumberCalculation : 0);
    }
    // Only the name is computed; nothing is drawn or written.
    SendJson(res, {{"name", ExportName(target.Heat, target.Strand, tag, target.Calculation, part)}});
  });
  http.Post("/api/export/jpg",
            [this](const httplib::Request& req, httplib::Response& res) { ExportChart(req, res); });
  http.Post("/api/export/picture",
            [this](const httplib::Request& req, httplib::Response& res) { ExportShown(req, res); });
}

}  // namespace tavora
