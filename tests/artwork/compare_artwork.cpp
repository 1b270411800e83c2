// Compares what the generator drew with the files committed under assets/.
// A file may differ in its bytes only where the pixels it decodes to differ
// by rounding: the drawing goes through floating point (curves, arcs and
// antialiasing), whose last bits depend on the machine's maths library, so
// a colour channel may be off by one here and there, never more.
//   compare_artwork <drawn folder> <assets folder>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

namespace {

// The most a channel may differ, and how many pixels in a thousand may.
constexpr int channelTolerance = 1;
constexpr int perMilleTolerance = 5;

bool sameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) && first.readAll() == second.readAll();
}

// Empty when the two decode to the same picture within the tolerance.
QString pictureDifference(const QString& drawnPath, const QString& committedPath)
{
    const QImage drawn = QImage(drawnPath).convertToFormat(QImage::Format_ARGB32);
    const QImage committed = QImage(committedPath).convertToFormat(QImage::Format_ARGB32);
    if (drawn.isNull() || committed.isNull())
        return QStringLiteral("not a picture both ways");
    if (drawn.size() != committed.size())
        return QStringLiteral("another size");
    qsizetype differing = 0;
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(committed.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            if (a[x] == b[x])
                continue;
            ++differing;
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((a[x] >> shift) & 0xff) - int((b[x] >> shift) & 0xff)));
        }
    }
    const qsizetype allowed = qsizetype(drawn.width()) * drawn.height() * perMilleTolerance / 1000;
    if (worst <= channelTolerance && differing <= allowed)
        return {};
    return QStringLiteral("%1 pixels differ, by up to %2").arg(differing).arg(worst);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: compare_artwork <drawn folder> <assets folder>\n");
        return 2;
    }
    const QDir drawnRoot(QString::fromLocal8Bit(argv[1]));
    const QDir assets(QString::fromLocal8Bit(argv[2]));
    int files = 0;
    int failures = 0;
    QDirIterator it(drawnRoot.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString drawn = it.next();
        const QString name = drawnRoot.relativeFilePath(drawn);
        const QString committed = assets.filePath(name);
        ++files;
        if (sameBytes(drawn, committed))
            continue;
        const QString difference = QFile::exists(committed) ? pictureDifference(drawn, committed)
                                                            : QStringLiteral("not committed");
        if (difference.isEmpty())
            continue;
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(difference));
        ++failures;
    }
    if (files == 0) {
        std::fprintf(stderr, "nothing was drawn\n");
        return 1;
    }
    if (failures) {
        std::fprintf(stderr, "not as committed in assets/: redraw with ./dev pictures and commit them\n");
        return 1;
    }
    std::printf("%d files drawn, each as committed in assets/\n", files);
    return 0;
}
