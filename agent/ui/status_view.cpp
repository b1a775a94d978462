// Painting the information pages and the service status rows.
#include "status_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "agent/status_layout.h"
#include "pictures/loader/picture_sweep.h"

namespace qv {

namespace {

// Pixels kept between the right end of each text line and the widget's right edge.
constexpr int TEXT_RIGHT_MARGIN = 12;

QRect toQRect(const PixelRect& rect) { return QRect(rect.x, rect.y, rect.width, rect.height); }

}  // namespace

StatusView::StatusView(RunningFn running, SessionsFn sessions, QWidget* parent, AdmissionFn admission)
    : QWidget(parent), running_(std::move(running)), sessions_(std::move(sessions)), admission_(std::move(admission)) {
    // The opaque attribute tells Qt to skip erasing the background before each paint. paintEvent
    // fills the whole area white first so that no stale pixels show.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Asks for every information page picture at 600 x 200 and each service picture and the session
// mark at their own sizes. The decoded images are kept keyed by picture id, and images that came
// back empty are skipped.
void StatusView::loadPictures() {
    std::vector<qvpics::PictureRequest> requests;
    for (const InformationPage& page : INFORMATION_PAGES) requests.push_back({page.pictureId, 600, 200});
    requests.push_back({servicePictureId(Service::NamedPipe), 40, 40});
    requests.push_back({servicePictureId(Service::TcpIp), 64, 64});
    requests.push_back({servicePictureId(Service::Appc), 36, 32});
    requests.push_back({SESSION_MARK_PICTURE_ID, 8, 8});
    const qvpics::PictureSweep sweep = qvpics::loadPictures(requests);
    // Only whether the library loaded is recorded. When it did not, paintEvent calls this again on
    // the next paint.
    picturesLoaded_ = sweep.libraryLoaded;
    for (const qvpics::LoadedPicture& loaded : sweep.pictures) {
        const qvpics::RgbaImage& image = loaded.image;
        if (image.empty()) continue;
        pictures_[loaded.id] =
            QImage(image.rgba.data(), int(image.width), int(image.height), int(image.width) * 4, QImage::Format_RGBA8888).copy();
    }
}

// An id with no stored image draws nothing.
void StatusView::drawPicture(QPainter& painter, uint32_t id, const QRect& target) const {
    const auto found = pictures_.find(id);
    if (found != pictures_.end()) painter.drawImage(target, found->second);
}

void StatusView::paintEvent(QPaintEvent* event) {
    if (!picturesLoaded_) loadPictures();
    // The rotation is told whether this paint covers the whole widget and what the time is, and it
    // returns the index of the page to show.
    const int page = rotation_.onPaint(event->rect() == rect(), now_());

    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    drawPicture(painter, INFORMATION_PAGES[size_t(page)].pictureId, rect());

    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    painter.setPen(Qt::black);
    // Lines are drawn from the last one upward. With a height of 300 and a line spacing of 16, the
    // last line's baseline is at 292, the one before it at 276, and so on.
    int baseline = height() - lineHeight / 2;
    const auto& lines = INFORMATION_PAGES[size_t(page)].lines;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const QString text = QString::fromLatin1(*line);
        // Right alignment is done by subtracting the text's advance and the margin from the width.
        painter.drawText(width() - TEXT_RIGHT_MARGIN - metrics.horizontalAdvance(text), baseline, text);
        baseline -= lineHeight;
    }

    // The running services and session counts are queried on every paint, so the rows always
    // reflect the current state.
    for (const StatusRow& row : layoutStatusRows(running_(), sessions_(), height())) {
        drawPicture(painter, servicePictureId(row.service), toQRect(row.picture));
        for (const PixelRect& mark : row.marks) drawPicture(painter, SESSION_MARK_PICTURE_ID, toQRect(mark));
        // Whom the TCP/IP service admits and refuses, above its session marks.
        if (row.service == Service::TcpIp && admission_)
            painter.drawText(row.picture.x + row.picture.width + 4, row.picture.y + metrics.ascent(),
                             QString::fromStdString(admission_()));
    }
}

void StatusView::mouseReleaseEvent(QMouseEvent* event) {
    // update() repaints the whole widget, so this paint reaches the rotation as a full-area one.
    // The base class still receives the event.
    if (event->button() == Qt::LeftButton) update();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace qv
