#include "shells/wayland/ShowOutputs.h"

#include <QTimer>
#include <algorithm>
#include <exception>

#include "shells/wayland/Connection.h"
#include "shells/wayland/LayerShowWindow.h"
#include "shells/wayland/LayerSurface.h"
#include "shells/wayland/SurfaceView.h"
#include "show/ShowLayout.h"

namespace brelinde::wayland {

ShowOutputs::ShowOutputs(Connection& connection, TLayerShowWindow& window, SurfaceView& show_view)
    : connection_(connection), window_(window), show_view_(show_view) {
  show_view_.OnNavigated = [this](const std::string& path) { Navigated(path); };
  // The mirrors' transitions keep in step with the show's, however late their pages arrive.
  show_view_.OnPageShown = [this] {
    if (!show_view_.Animating()) return;
    for (const auto& m : mirrors_) {
      if (m->view) m->view->SyncTransitionStart(show_view_.TransitionStart());
    }
  };
}

ShowOutputs::~ShowOutputs() {
  // The show's view outlives the surfaces: it must not show on them any more.
  for (const auto& m : mirrors_) show_view_.RemoveSurface(m->surface.get());
  if (show_surface_) show_view_.RemoveSurface(show_surface_.get());
}

void ShowOutputs::Start() {
  Arrange();
  // The window's size is the show surface's, which the compositor gives.
  for (int i = 0; i < 10 && show_surface_ && !show_surface_->Configured(); ++i) {
    if (!connection_.Roundtrip()) break;
  }
}

void ShowOutputs::ArrangeLater() {
  if (arrange_pending_) return;
  arrange_pending_ = true;
  QTimer::singleShot(0, &context_, [this] { Arrange(); });
}

void ShowOutputs::Closed(const LayerSurface& surface) {
  for (const Output* o : connection_.Outputs()) {
    if (o->name == surface.OutputName()) closed_.emplace_back(o->name, o->descriptions);
  }
  ArrangeLater();
}

void ShowOutputs::Arrange() {
  arrange_pending_ = false;
  std::vector<const Output*> outputs = connection_.Outputs();
  std::erase_if(closed_, [&](const auto& c) {
    return std::none_of(outputs.begin(), outputs.end(), [&](const Output* o) {
      return o->name == c.first && o->descriptions == c.second;
    });
  });
  std::erase_if(outputs, [&](const Output* o) {
    return std::find(closed_.begin(), closed_.end(), std::pair{o->name, o->descriptions}) !=
           closed_.end();
  });
  std::vector<MonitorArea> areas;
  areas.reserve(outputs.size());
  for (const Output* o : outputs) areas.push_back({o->logical, false});
  const ShowLayout layout = ArrangeShow(areas);
  // With every output gone nothing can be seen: the show goes on as it is.
  if (layout.Empty()) return;
  const auto output_at = [&](const pageview::Rect& r) -> const Output* {
    for (const Output* o : outputs) {
      if (o->logical == r) return o;
    }
    return nullptr;
  };
  const auto on = [](const LayerSurface& s, const Output& o) {
    return !s.Closed() && s.OutputName() == o.name && s.Place() == o.logical;
  };
  const Output* primary = output_at(layout.primary);
  if (!show_surface_ || !on(*show_surface_, *primary)) {
    if (show_surface_) show_view_.RemoveSurface(show_surface_.get());
    show_surface_ = std::make_unique<LayerSurface>(connection_, *primary, true);
    ++show_surfaces_made_;
    show_surface_->OnConfigure = [this] { ShowSurfaceSized(); };
    show_surface_->OnClosed = [this, s = show_surface_.get()] { Closed(*s); };
    if (lowered_) show_surface_->SetLowered(true);
    if (OnSurface) OnSurface(*show_surface_, 0);
  }
  std::vector<std::unique_ptr<Mirror>> kept;
  for (const pageview::Rect& r : layout.others) {
    const Output* o = output_at(r);
    auto it = std::find_if(mirrors_.begin(), mirrors_.end(),
                           [&](const auto& m) { return m && on(*m->surface, *o); });
    if (it != mirrors_.end()) {
      kept.push_back(std::move(*it));
      continue;
    }
    auto mirror = std::make_unique<Mirror>();
    mirror->surface = std::make_unique<LayerSurface>(connection_, *o, false);
    mirror->surface->OnConfigure = [this, m = mirror.get()] { MirrorSized(*m); };
    mirror->surface->OnClosed = [this, s = mirror->surface.get()] { Closed(*s); };
    if (lowered_) mirror->surface->SetLowered(true);
    if (OnSurface) OnSurface(*mirror->surface, static_cast<int>(kept.size()) + 1);
    kept.push_back(std::move(mirror));
  }
  for (const auto& m : mirrors_) {
    if (m) show_view_.RemoveSurface(m->surface.get());
  }
  mirrors_ = std::move(kept);
  connection_.Flush();
}

void ShowOutputs::ShowSurfaceSized() {
  const int w = show_surface_->Width(), h = show_surface_->Height();
  if (w != show_width_ || h != show_height_) {
    const bool sized_before = show_width_ > 0;
    const int grown_w = w - show_width_, grown_h = h - show_height_;
    show_width_ = w;
    show_height_ = h;
    window_.SetScreenSize(w, h);
    show_view_.SetWindowSize(w, h);
    if (sized_before) {
      // The view keeps its overhang round the window; the page on the screen was written for
      // the old size, the next one is built for the new.
      show_view_.SetGeometry(show_view_.Left(), show_view_.Top(), show_view_.Width() + grown_w,
                             show_view_.Height() + grown_h);
      Refit(show_view_, w, h);
    }
    for (const auto& m : mirrors_) {
      if (m->surface->Configured()) MirrorSized(*m);
    }
  }
  show_view_.AddSurface(show_surface_.get());
}

void ShowOutputs::MirrorSized(Mirror& mirror) {
  const int w = mirror.surface->Width(), h = mirror.surface->Height();
  if (w == show_width_ && h == show_height_) {
    // The show's own frames serve a mirror of its size: one decode, one composition for both.
    mirror.view.reset();
    show_view_.AddSurface(mirror.surface.get());
    return;
  }
  show_view_.RemoveSurface(mirror.surface.get());
  if (!mirror.view) {
    mirror.view = std::make_unique<SurfaceView>();
    mirror.view->AddSurface(mirror.surface.get());
  }
  mirror.view->SetWindowSize(w, h);
  PlaceView(*mirror.view, w, h);
  Refit(*mirror.view, w, h);
}

void ShowOutputs::PlaceView(SurfaceView& view, int width, int height) const {
  // As the show placed its own view: the same overhang round the window.
  view.SetGeometry(show_view_.Left(), show_view_.Top(), width + show_view_.Width() - show_width_,
                   height + show_view_.Height() - show_height_);
}

void ShowOutputs::Refit(SurfaceView& view, int width, int height) const {
  if (last_page_.empty()) return;
  try {
    view.Follow(PageForWindow(last_page_, width, height), pageview::TransitionChoice{});
  } catch (const std::exception&) {
    // The page file is gone (the show is ending): the view keeps what it shows.
  }
}

void ShowOutputs::Navigated(const std::string& path) {
  last_page_ = path;
  const pageview::TransitionChoice choice = show_view_.LastChoice();
  for (const auto& m : mirrors_) {
    if (!m->view) continue;
    const int w = m->surface->Width(), h = m->surface->Height();
    PlaceView(*m->view, w, h);
    try {
      m->view->Follow(PageForWindow(path, w, h), choice);
    } catch (const std::exception&) {
      // As in Refit.
    }
  }
}

std::optional<pageview::Rect> ShowOutputs::PlaceOf(const wl_surface* surface) const {
  if (show_surface_ && show_surface_->Surface() == surface) return show_surface_->Place();
  for (const auto& m : mirrors_) {
    if (m->surface->Surface() == surface) return m->surface->Place();
  }
  return std::nullopt;
}

wl_surface* ShowOutputs::ShowSurface() const {
  return show_surface_ ? show_surface_->Surface() : nullptr;
}

bool ShowOutputs::ShowSurfaceClosed() const { return show_surface_ && show_surface_->Closed(); }

void ShowOutputs::SetLowered(bool lowered) {
  lowered_ = lowered;
  if (show_surface_) show_surface_->SetLowered(lowered);
  for (const auto& m : mirrors_) m->surface->SetLowered(lowered);
  // The box comes on another connection: the compositor must have let go of the keyboard before
  // it maps the box, or the box maps without the keyboard.
  if (lowered) connection_.Roundtrip();
}

}  // namespace brelinde::wayland
