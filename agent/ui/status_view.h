// StatusView: the main window's client area. It shows the current information page
// (its picture stretched over the whole area and five right-aligned lines of text at
// the bottom right) and, from the bottom left up, a row for each running service with
// its picture and one mark per session. Pictures come from the picture library at the
// first paint; without the library nothing is drawn in their place and the next paint
// tries again. A left click repaints the whole area (which may turn the page).
#pragma once
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <string>

#include "agent/information_pages.h"
#include "agent/menu_state.h"

namespace qv {

class StatusView : public QWidget {
public:
    using Clock = PageRotation::Clock;
    using RunningFn = std::function<RunningServices()>;
    using SessionsFn = std::function<std::array<uint16_t, 3>()>;

    // The line shown beside the TCP/IP row while that service runs.
    using AdmissionFn = std::function<std::string()>;

    StatusView(RunningFn running, SessionsFn sessions, QWidget* parent, AdmissionFn admission = {});

    // Replaces the clock the page rotation reads (tests).
    void setClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }
    int currentPage() const { return rotation_.page(); }
    bool picturesLoaded() const { return picturesLoaded_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void loadPictures();
    void drawPicture(QPainter& painter, uint32_t id, const QRect& target) const;

    RunningFn running_;
    SessionsFn sessions_;
    AdmissionFn admission_;
    std::function<Clock::time_point()> now_ = [] { return Clock::now(); };
    PageRotation rotation_;
    bool picturesLoaded_ = false;
    std::map<uint32_t, QImage> pictures_;
};

}  // namespace qv
