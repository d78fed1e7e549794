// Prints the MIME type the shared MIME database gives each file named.

#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QMimeDatabase mime;
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", qPrintable(mime.mimeTypeForFile(QString::fromLocal8Bit(argv[i])).name()));
    return 0;
}
