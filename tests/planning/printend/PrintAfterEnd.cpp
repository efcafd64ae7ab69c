// Prints a short document to a printer whose print server answers only once the application has
// ended: the model and the application end while the job waits for the server, the server then
// answers and the program waits until the printer has printed. A job that paints then paints
// without the application's fonts. Arguments: the print server's socket, the file the printer
// prints into. Exit status 0 once printed, 1 when nothing was printed in time, 2 on a bad start.
#include <QFile>
#include <QGuiApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "common/HungListener.h"
#include "common/TestSupport.h"
#include "planning/RoutePrintModel.h"

using korvel::ecs::gui::PrinterEntry;
using korvel::ecs::gui::RoutePrintModel;

namespace {

// Takes the application's events until `done`, or until the deadline.
template<class Done> bool pumpUntil(Done done, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::scaled(ms));
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: print_after_end SOCKET OUTPUT\n");
        return 2;
    }
    const QString socket = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    testsupport::HungPrintServer server(socket);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    auto print = std::make_unique<RoutePrintModel>();
    // The system's printer of that name, held by the server; what it was handed, in the file. The
    // job's thread is not seen to end: a thread's events go undelivered once the application has
    // gone.
    std::atomic<bool> printed{false};
    print->setPrinterSource([out, &printed] {
        return QVector<PrinterEntry>{
            {"Bridge printer", [out, &printed](const QByteArray& pdf, const QString& title) {
                 RoutePrintModel::systemPrinter(QStringLiteral("Bridge printer")).print(pdf, title);
                 QFile file(out);
                 const bool written = file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
                 file.close();
                 printed = true;
                 return written ? QString() : file.errorString();
             }}};
    });
    print->initialize();
    print->getPrinterList();
    if (!pumpUntil([&] { return print->getPrinterList().size() == 2; }, 20000)) {
        std::fprintf(stderr, "no printer listed\n");
        return 2;
    }
    print->setDocument(QStringLiteral("<html><body><p>Skarholm light</p></body></html>"));
    print->onPrinterChanged(1);
    print->onPrintClicked();
    if (!pumpUntil([&] { return server.asked(); }, 20000)) {
        std::fprintf(stderr, "the print server was never asked\n");
        return 2;
    }
    print.reset();
    app.reset();
    std::printf("the application ended\n");
    std::fflush(stdout);
    server.letGo();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::scaled(60000));
    while (!printed) {
        if (std::chrono::steady_clock::now() > until) {
            std::fprintf(stderr, "nothing printed\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("printed\n");
    return 0;
}
