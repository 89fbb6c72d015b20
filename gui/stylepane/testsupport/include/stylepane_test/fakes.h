// Stand-ins of the panes and the host that the design options pane talks to,
// for its tests and its benchmark, on widgetkit's recording fakes: the
// content pane generates with the real design document and owns a real
// check label and data entry, the preview puts each picture into a real
// photo image, and the host's block() really holds keys and clicks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codedoc/document.h"
#include "tk/tk.h"
#include "widgetkit/fake_panes.h"
#include "widgetkit/panes.h"
#include "widgetkit/widgetkit.h"

namespace stylepane_test {

namespace wk = widgetkit;

class FakeView : public wk::fakes::ViewPane {
 public:
  void set_image(std::optional<wk::PicturePtr> pilImage, std::optional<bool> grayed, bool quick) override {
    ++calls;
    if (!pilImage) ++keepCalls;
    if (quick) {
      ++quickCalls;
      if (onQuick) onQuick();
    }
    wk::fakes::ViewPane::set_image(pilImage, grayed, quick);
    if (display && picture) {
      if (!photo) photo = std::make_shared<tk::Photo>();
      photo->put(*picture);
    }
  }

  std::function<void()> onQuick;  // runs at each quick (trial) picture
  bool display = true;            // put every picture into a Tk photo image, as a preview does
  std::shared_ptr<tk::Photo> photo;
  int calls = 0, quickCalls = 0, keepCalls = 0;
};

class FakeContent : public wk::fakes::ContentPane {
 public:
  explicit FakeContent(tk::Master master) {
    info = tk::make<wk::LabelInfo>(master, wk::LabelInfoArgs{.labelText = "Error correction capacity:", .infoText = "", .joined = false});
    entry = tk::make<wk::Entry>(master);
  }
  tk::Result update_appconf(bool preserveInfoCheck = false) override {
    wk::fakes::ContentPane::update_appconf(preserveInfoCheck);
    if (auto s = wk::find(wk::roles::stylePane)) s->update_appconf(preserveInfoCheck);
    return tk::Result::Continue;
  }
  // Generation as the content pane does it: the design from the settings,
  // then the view picture to the preview.
  tk::Result generateQr() override {
    wk::fakes::ContentPane::generateQr();
    auto& q = codedoc::q();
    auto& qr = appconf::qr();
    q.set_params(static_cast<int>(qr.attr("version").as_int()), static_cast<int>(qr.attr("ecl").as_int()));
    q.data_set(appconf::qri().attr("dataSymString").as_text());
    q.make_q();
    wk::lookup(wk::roles::viewPane)->set_image(q.get_image_view());
    return tk::Result::Continue;
  }
  std::shared_ptr<wk::Entry> entryQrData() const override { return entry; }
  std::shared_ptr<wk::LabelInfo> labelInfoCheck() const override { return info; }

  std::shared_ptr<wk::LabelInfo> info;
  std::shared_ptr<wk::Entry> entry;
};

// The host's block() holds keys and clicks of every window below the root
// with a binding tag that stops them, as the host program does.
class FakeHost : public wk::fakes::GuiMain {
 public:
  FakeHost() {
    tk::bind(kTag, "<KeyPress>", [](const tk::Event&) { return tk::Result::Break; });
    tk::bind(kTag, "<ButtonPress>", [](const tk::Event&) { return tk::Result::Break; });
  }
  void block() override {
    wk::fakes::GuiMain::block();
    if (blocked) return;
    blocked = true;
    tag(".", true);
  }
  void unblock() override {
    wk::fakes::GuiMain::unblock();
    if (!blocked) return;
    blocked = false;
    tag(".", false);
  }

  bool blocked = false;
  static constexpr const char* kTag = "GlyTestBlocked";

 private:
  static void tag(const std::string& path, bool on) {
    std::vector<tk::Arg> tags;
    if (on) tags.emplace_back(kTag);
    for (const auto& t : tk::callv({"bindtags", path}).strings())
      if (t != kTag) tags.emplace_back(t);
    tk::callv({"bindtags", path, tk::list(tags)});
    for (const auto& child : tk::callv({"winfo", "children", path}).strings()) tag(child, on);
  }
};

}  // namespace stylepane_test
