// The colour pictures (solidification cone, cross-sections) and "Export JPG" of the API. The
// pictures are drawn from the published snapshot when a new output exists and kept: the cone's
// for the export of what is shown, the cross-sections' because they stay as they were while the
// strand's head is not hot enough to draw.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "views/cone.h"
#include "views/cross_sections.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tavora {

class TApiRoutes;

struct TFieldSnapshot;

class TPictureApi {
 public:
  /// `run_mutex`: held while the store is taken from the model (the run control may replace it).
  explicit TPictureApi(std::mutex& run_mutex) : run_mutex_(run_mutex) {}
  void Register(TApiRoutes& http);

 private:
  struct TKept {
    std::shared_ptr<const TFieldSnapshot> Field;  ///< the state last looked at
    std::shared_ptr<const TFieldSnapshot> Drawn;  ///< the state the picture shows (none: empty)
    std::string Png;
    TImage Image;
  };

  std::shared_ptr<const TFieldSnapshot> Field();
  /// The cone's pictures of the current state (drawn when the state or the plant changed).
  void UpdateCone();
  /// The cross-sections of the current state, or those kept while it cannot be drawn.
  void UpdateCrossSections();
  /// Both cone pictures, one under the other, for a JPEG.
  TImage ConeImage() const;
  void SendPicture(httplib::Response& res, const std::string& name, bool jpeg);
  void ExportChart(const httplib::Request& req, httplib::Response& res);
  void ExportShown(const httplib::Request& req, httplib::Response& res);
  /// `part` names the chart of a view of several charts under one tag (empty: the only one).
  void Export(httplib::Response& res, const std::string& tag, const std::string& jpeg,
              int calculation, const std::string& part = {});

  std::mutex& run_mutex_;
  std::mutex mutex_;  ///< everything below
  TConePlant cone_plant_;
  TKept cone_top_, cone_bottom_;
  TCrossSectionView cross_;
  std::string cross_png_;
};

}  // namespace tavora
