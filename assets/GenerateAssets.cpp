// Draws the wizard's banner picture and icon and writes them as PNG files into the folder given as
// the only argument. Run at build time; the pictures are the same on every run.
//
//   banner.png      567 x 143, 24 bits per pixel: an abstract blue background without text
//   banner@2x.png   the same drawing at twice the size, for screens with a device pixel ratio of 2
//   icon16.png, icon32.png, icon48.png   the dialog's icon: a white arrow into a tray on blue

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <iostream>

namespace {

constexpr int kBannerWidth = 567;
constexpr int kBannerHeight = 143;

// A soft wave of light across the banner, drawn in banner coordinates (567 x 143).
void DrawWave(QPainter& painter, qreal baseline, qreal amplitude, qreal phase, int alpha) {
    QPainterPath path;
    path.moveTo(0, baseline);
    path.cubicTo(kBannerWidth * 0.3, baseline - amplitude + phase, kBannerWidth * 0.6,
                 baseline + amplitude, kBannerWidth, baseline - amplitude * 0.5);
    path.lineTo(kBannerWidth, kBannerHeight);
    path.lineTo(0, kBannerHeight);
    path.closeSubpath();
    painter.fillPath(path, QColor(120, 190, 255, alpha));
}

void DrawGlow(QPainter& painter, QPointF centre, qreal radius, int alpha) {
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, QColor(90, 170, 255, alpha));
    glow.setColorAt(1, QColor(90, 170, 255, 0));
    painter.fillRect(QRectF(0, 0, kBannerWidth, kBannerHeight), glow);
}

QImage DrawBanner(int scale) {
    QImage image(kBannerWidth * scale, kBannerHeight * scale, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);

    QLinearGradient sky(0, 0, kBannerWidth, kBannerHeight);
    sky.setColorAt(0, QColor(10, 42, 110));
    sky.setColorAt(0.55, QColor(16, 64, 150));
    sky.setColorAt(1, QColor(6, 30, 86));
    painter.fillRect(QRectF(0, 0, kBannerWidth, kBannerHeight), sky);

    DrawGlow(painter, QPointF(kBannerWidth * 0.82, kBannerHeight * 0.15), 190, 90);
    DrawGlow(painter, QPointF(kBannerWidth * 0.1, kBannerHeight * 1.1), 160, 70);
    DrawWave(painter, kBannerHeight * 0.80, 24, 10, 28);
    DrawWave(painter, kBannerHeight * 0.88, 18, -14, 36);
    DrawWave(painter, kBannerHeight * 0.95, 12, 6, 44);

    painter.setPen(QPen(QColor(170, 215, 255, 40), 1.2));
    for (int ring = 0; ring < 5; ++ring) {
        const qreal radius = 40 + ring * 22;
        painter.drawEllipse(QPointF(kBannerWidth * 0.86, kBannerHeight * 0.2), radius, radius);
    }
    painter.end();
    // The picture is opaque: store it as 24 bits per pixel.
    return image.convertToFormat(QImage::Format_RGB888);
}

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 48.0, size / 48.0);

    QLinearGradient body(0, 0, 0, 48);
    body.setColorAt(0, QColor(60, 150, 235));
    body.setColorAt(1, QColor(12, 61, 153));
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(1, 1, 46, 46), 9, 9);

    painter.setBrush(Qt::white);
    QPainterPath arrow;
    arrow.moveTo(19, 7);
    arrow.lineTo(29, 7);
    arrow.lineTo(29, 21);
    arrow.lineTo(36, 21);
    arrow.lineTo(24, 33);
    arrow.lineTo(12, 21);
    arrow.lineTo(19, 21);
    arrow.closeSubpath();
    painter.drawPath(arrow);
    painter.drawRect(QRectF(9, 37, 30, 4));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool Save(const QImage& image, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    if (!image.save(path, "PNG")) {
        std::cerr << "cannot write " << qPrintable(path) << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <output folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::cerr << "cannot create " << argv[1] << "\n";
        return 1;
    }
    bool written = Save(DrawBanner(1), folder, QStringLiteral("banner.png")) &&
                   Save(DrawBanner(2), folder, QStringLiteral("banner@2x.png"));
    for (int size : {16, 32, 48}) {
        written = written && Save(DrawIcon(size), folder, QStringLiteral("icon%1.png").arg(size));
    }
    return written ? 0 : 1;
}
