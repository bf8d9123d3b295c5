// render_icon: draws the app's SVG logo into square PNGs for the hicolor icon theme.
//   render_icon <logo.svg> <output folder> <side>...   writes <folder>/<side>x<side>/apps/xingyu.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char *argv[]) {
    QGuiApplication application(argc, argv);  // the 屿 glyph needs the font database
    const QStringList args = application.arguments();
    // Argument 0 is the program, so four entries mean the logo, the folder and at least one side.
    // Bad arguments exit with 2, failed reading or writing with 1.
    if (args.size() < 4) {
        fprintf(stderr, "usage: render_icon <logo.svg> <output folder> <side>...\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        fprintf(stderr, "render_icon: cannot read %s\n", qUtf8Printable(args.at(1)));
        return 1;
    }
    for (const QString &sideText : args.mid(3)) {
        bool ok = false;
        const int side = sideText.toInt(&ok);
        // Sides are handled one by one, so the icons before a bad size are already written.
        if (!ok || side <= 0) {
            fprintf(stderr, "render_icon: not a size: %s\n", qUtf8Printable(sideText));
            return 2;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory; without the fill, leftovers would show around
        // the logo.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a target rectangle the drawing is scaled to the whole image.
        renderer.render(&painter);
        // Painting has to end before the image is saved.
        painter.end();
        // Both %2 take the same side: 48 gives <folder>/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(side);
        if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/xingyu.png"))) {
            fprintf(stderr, "render_icon: cannot write into %s\n", qUtf8Printable(folder));
            return 1;
        }
    }
    return 0;
}
