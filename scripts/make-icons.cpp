// Draws the program's icon once, from one list of shapes, as data/icons/zenthal-orvanta.svg
// and as the 48 and 256 pixel PNGs (the build has no SVG renderer, so the PNGs are not
// made from the SVG file but from the same shapes). Run it after changing the shapes:
//
//   g++ -std=c++20 -fPIC scripts/make-icons.cpp -o /tmp/make-icons \
//       $(pkg-config --cflags --libs Qt6Gui) && QT_QPA_PLATFORM=offscreen /tmp/make-icons data/icons
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// All shapes on a 256 x 256 canvas.
constexpr double kCanvas = 256;

// A rectangle in canvas units: its top-left corner, then its width and height.
struct Bar
{
    double x, y, w, h;
};
// Three bars, each 30 wide and 40 apart, leaving 10 between them; their bottoms all meet at y 208
// (150 + 58, 122 + 86, 94 + 114), 4 above the base, which starts at 212.
constexpr Bar kBars[] = {{48, 150, 30, 58}, {88, 122, 30, 86}, {128, 94, 30, 114}};
// The background square sits 16 in from every edge of the canvas: 16 + 224 = 240, which leaves 16
// to reach 256.
constexpr double kBackX = 16, kBackY = 16, kBackSize = 224, kBackRadius = 44;
constexpr double kBaseX = 40, kBaseY = 212, kBaseW = 176, kBaseH = 8;
constexpr double kLensX = 168, kLensY = 92, kLensR = 40, kLensStroke = 16;
// The handle runs at 45 degrees (23 across, 23 down). It starts 29 across and 29 down from the
// lens's centre, about 41 from it, so its start lies under the lens's 16-wide ring, which spans 32
// to 48.
constexpr double kHandleX1 = 197, kHandleY1 = 121, kHandleX2 = 220, kHandleY2 = 144, kHandleStroke = 20;
// Both outputs read these colours, so the SVG and the PNGs agree: kTop and kBottom are the ends of
// the background gradient, and kGold colours the ring and the handle.
const char* const kTop = "#3a8fd6";
const char* const kBottom = "#17457d";
const char* const kGold = "#ffc83d";

// Writes the shapes as SVG text. Each chained arg fills every copy of the lowest-numbered marker
// still left in the text.
QString svg()
{
    QString out;
    // The gradient runs top to bottom over the shape's own box (0 to 1 in y), the same span that
    // png gives it from kBackY to kBackY + kBackSize.
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                          "viewBox=\"0 0 256 256\">\n"
                          "  <defs>\n"
                          "    <linearGradient id=\"back\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
                          "      <stop offset=\"0\" stop-color=\"%1\"/>\n"
                          "      <stop offset=\"1\" stop-color=\"%2\"/>\n"
                          "    </linearGradient>\n"
                          "  </defs>\n")
               .arg(QLatin1String(kTop), QLatin1String(kBottom));
    // Width and height both take %3 because the background is square, and the one arg fills both
    // copies.
    out += QStringLiteral(
               "  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" rx=\"%4\" fill=\"url(#back)\"/>\n")
               .arg(kBackX)
               .arg(kBackY)
               .arg(kBackSize)
               .arg(kBackRadius);
    for (const Bar& b : kBars)
        out += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#ffffff\" "
                              "fill-opacity=\"0.9\"/>\n")
                   .arg(b.x)
                   .arg(b.y)
                   .arg(b.w)
                   .arg(b.h);
    out += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#ffffff\"/>\n")
               .arg(kBaseX)
               .arg(kBaseY)
               .arg(kBaseW)
               .arg(kBaseH);
    out += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#ffffff\" fill-opacity=\"0.25\" "
                          "stroke=\"%4\" stroke-width=\"%5\"/>\n")
               .arg(kLensX)
               .arg(kLensY)
               .arg(kLensR)
               .arg(QLatin1String(kGold))
               .arg(kLensStroke);
    out += QStringLiteral("  <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\" "
                          "stroke-linecap=\"round\"/>\n")
               .arg(kHandleX1)
               .arg(kHandleY1)
               .arg(kHandleX2)
               .arg(kHandleY2)
               .arg(QLatin1String(kGold))
               .arg(kHandleStroke);
    out += QStringLiteral("</svg>\n");
    return out;
}

// Paints the same shapes at size pixels square by scaling canvas units. At 48 the factor is 48 /
// 256 = 0.1875, so a bar 30 wide becomes 5.625 pixels.
QImage png(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent so the corners outside the rounded background stay clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kCanvas, size / kCanvas);

    // The gradient's points are in the painter's coordinates, which the scale above maps from
    // canvas units, so the gradient spans the background at either size.
    QLinearGradient back(0, kBackY, 0, kBackY + kBackSize);
    back.setColorAt(0, QColor(QLatin1String(kTop)));
    back.setColorAt(1, QColor(QLatin1String(kBottom)));
    // The fills get no outline, so the background, bars and base keep their exact sizes; the lens
    // sets its own pen below.
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(kBackX, kBackY, kBackSize, kBackSize), kBackRadius, kBackRadius);

    QColor white(Qt::white);
    white.setAlphaF(0.9f);
    p.setBrush(white);
    for (const Bar& b : kBars)
        p.drawRect(QRectF(b.x, b.y, b.w, b.h));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(kBaseX, kBaseY, kBaseW, kBaseH));

    QColor glass(Qt::white);
    glass.setAlphaF(0.25f);
    p.setBrush(glass);
    // As in the SVG, the stroke is centred on the circle, so the ring reaches from radius 32 to
    // 48.
    p.setPen(QPen(QColor(QLatin1String(kGold)), kLensStroke));
    p.drawEllipse(QPointF(kLensX, kLensY), kLensR, kLensR);
    p.setPen(QPen(QColor(QLatin1String(kGold)), kHandleStroke, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(kHandleX1, kHandleY1), QPointF(kHandleX2, kHandleY2));
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // The output folder is the one argument. The program exits with status 2 without it, and with
    // 1 when the SVG cannot be opened or a PNG cannot be saved.
    if (argc != 2)
        return 2;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QFile file(dir.filePath(QStringLiteral("zenthal-orvanta.svg")));
    // Truncate leaves no tail from an older, longer file; the output folder must already exist.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    file.write(svg().toUtf8());
    for (int size : {48, 256}) {
        // Each PNG goes in a subfolder named after its size, such as 48x48, which is made when
        // missing.
        const QString folder = QStringLiteral("%1x%1").arg(size);
        dir.mkpath(folder);
        if (!png(size).save(dir.filePath(folder + QStringLiteral("/zenthal-orvanta.png"))))
            return 1;
    }
    return 0;
}
