// Painting the main window's client area.
#include "conn/ui/main_window_client.h"

#include <QPainter>
#include <QScreen>

#include "pictures/loader/picture_sweep.h"

namespace qv {

// The boundary is 8 bits per pixel: depth 8 or 24 gives 162, depth 4 gives 161.
uint32_t backgroundPictureId(int displayDepthBits) {
    return displayDepthBits >= 8 ? PICTURE_BACKGROUND_256_COLOURS : PICTURE_BACKGROUND_16_COLOURS;
}

MainWindowClient::MainWindowClient(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
}

// One sweep through the library; once it was found, what it delivered (or not) stays.
void MainWindowClient::loadBackground() {
    // A widget that is not yet on a screen is treated as an 8-bit display, so it asks for the
    // 256-colour picture.
    const int depth = screen() != nullptr ? screen()->depth() : 8;
    const qvpics::PictureRequest request{backgroundPictureId(depth), BACKGROUND_WIDTH, BACKGROUND_HEIGHT};
    // The single request is passed as a one-element span, and the sweep reports both whether the
    // library loaded and what it delivered.
    const qvpics::PictureSweep sweep = qvpics::loadPictures({&request, 1});
    libraryFound_ = sweep.libraryLoaded;
    const qvpics::RgbaImage* image = sweep.find(request.id);
    if (image == nullptr || image->empty()) return;
    // The pixels are wrapped with a row stride of width × 4 bytes (640 wide gives 2560) and then
    // copied. A QImage built over outside data does not own it, and the sweep's buffer goes away
    // when this function returns.
    background_ = QImage(image->rgba.data(), int(image->width), int(image->height), int(image->width) * 4,
                         QImage::Format_RGBA8888)
                      .copy();
}

void MainWindowClient::paintEvent(QPaintEvent*) {
    // Loading happens lazily here, on each paint until the library has been found.
    if (!libraryFound_) loadBackground();
    if (background_.isNull()) return;
    QPainter painter(this);
    // Drawing into rect() stretches the picture to the widget's current size, whatever its aspect
    // ratio.
    painter.drawImage(rect(), background_);
}

}  // namespace qv
