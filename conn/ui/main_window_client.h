// The main window's client area: it holds the frames of dialogs shown with the Constrain
// option and is painted with the background picture from the picture library (162 on
// displays of 256 colours or more, else 161), stretched over the whole area. Without the
// library the area stays plain and the next paint tries again.
#pragma once
#include <QImage>
#include <QWidget>

#include <cstdint>

namespace qv {

inline constexpr uint32_t PICTURE_BACKGROUND_16_COLOURS = 161;
inline constexpr uint32_t PICTURE_BACKGROUND_256_COLOURS = 162;
inline constexpr int BACKGROUND_WIDTH = 640;
inline constexpr int BACKGROUND_HEIGHT = 480;

// 162 for a display of 8 or more bits per pixel (256 colours or more), else 161.
uint32_t backgroundPictureId(int displayDepthBits);

class MainWindowClient : public QWidget {
public:
    explicit MainWindowClient(QWidget* parent);

    // The picture drawn; null until the library has delivered it.
    const QImage& background() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadBackground();

    QImage background_;
    bool libraryFound_ = false;
};

}  // namespace qv
