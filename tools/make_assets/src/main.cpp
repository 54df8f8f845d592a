// make_assets: renders the app's images, icon and sounds.
//
//   make_assets [REPO_ROOT]            fonts from REPO_ROOT/assets/fonts,
//                                      files written below REPO_ROOT
//   make_assets --fonts DIR --out DIR  explicit font folder and output root

#include "generator.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

// Runs load, render and write in turn. Returns 1 with a message on stderr if rendering or writing
// fails, otherwise lists byte size and path of each file on stdout.
int main(int argc, char **argv)
{
    // Must happen before QGuiApplication is constructed, since that is when the platform plugin is
    // chosen. Offscreen lets the tool run without a display; a value already set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("root"), QStringLiteral("repository root (default: .)"));
    const QCommandLineOption fontsOpt(QStringLiteral("fonts"), QStringLiteral("font folder"),
                                      QStringLiteral("dir"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("output root"),
                                    QStringLiteral("dir"));
    parser.addOption(fontsOpt);
    parser.addOption(outOpt);
    // Exits the program itself after --help or an unknown option.
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    const QString root = positional.isEmpty() ? QDir::currentPath() : positional.first();
    // The default font folder follows the root, not --out: "make_assets repo --out build" reads
    // repo/assets/fonts and writes below build.
    const QString fontsDir = parser.isSet(fontsOpt) ? parser.value(fontsOpt)
                                                    : QDir(root).filePath(QStringLiteral("assets/fonts"));
    const QString outRoot = parser.isSet(outOpt) ? parser.value(outOpt) : root;

    QTextStream err(stderr);
    QString error;
    const assetgen::FontSet fonts = assetgen::loadFonts(fontsDir);
    const QList<assetgen::GeneratedFile> files = assetgen::renderAll(fonts, &error);
    // The short circuit means writeAll runs only on a complete render, and error holds the message
    // of whichever step failed.
    if (files.isEmpty() || !assetgen::writeAll(outRoot, files, &error)) {
        err << "make_assets: " << error << '\n';
        return 1;
    }
    QTextStream out(stdout);
    for (const assetgen::GeneratedFile &f : files)
        out << f.bytes.size() << '\t' << f.path << '\n';
    return 0;
}
