// SPDX-License-Identifier: GPL-3.0-or-later
//
// A small stand-in for the program's web share, for the benchmark: serves a
// folder through THttpServer, or writes a folder's index page, and nothing
// else. The events are received on the main thread as the program's window
// receives them, so their cost is part of what is measured.
//
//   tolvex-web-bench serve DIR [--port N] [--addr A] [--threads N]
//   tolvex-web-bench index DIR

#include "core/WebServerLimits.h"
#include "web/HttpServer.h"
#include "web/SharePage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTime>

#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

using namespace tolvex;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tolvex-web-bench serve DIR [--port N] [--addr A] [--threads N]\n"
                         "       tolvex-web-bench index DIR\n");
    return 2;
}

int writeIndex(const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    const std::vector<web::ShareEntry> entries = web::listShareFolder(folder);
    const qint64 listed = timer.nsecsElapsed();
    const QByteArray page =
        web::composeSharePage(web::lastUpdatedText(QTime::currentTime()), entries);
    const qint64 composed = timer.nsecsElapsed();
    if (const auto error = web::writeIndexPage(folder, page)) {
        std::fprintf(stderr, "%s\n", qPrintable(*error));
        return 1;
    }
    const qint64 written = timer.nsecsElapsed();
    std::printf("%zu files, %lld bytes: list %lld ms, compose %lld ms, write %lld ms\n",
                entries.size(), static_cast<long long>(page.size()), listed / 1000000,
                (composed - listed) / 1000000, (written - composed) / 1000000);
    return 0;
}

int serve(QCoreApplication& application, const QStringList& arguments)
{
    THttpServer server(webServerLimits());
    server.SetDocDir(arguments.value(2));
    THttpServer::Limits limits = server.limits();
    for (int i = 3; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--port"))
            server.SetPort(arguments[i + 1]);
        else if (arguments[i] == QLatin1String("--addr"))
            server.SetAddr(arguments[i + 1]);
        else if (arguments[i] == QLatin1String("--threads"))
            limits.threads = arguments[i + 1].toUInt();
        else
            return usage();
    }
    server.setLimits(limits);

    long long downloads = 0;
    long long connections = 0;
    server.OnClientConnect = [&](const QString&) { ++connections; };
    server.OnGetDocument = [&](const QString&) { ++downloads; };

    // Ends cleanly on SIGINT or SIGTERM, waited for on a thread of its own.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    waiter.detach();

    try {
        server.Start();
    } catch (const HttpServerError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.text()));
        return 1;
    }
    std::printf("listening on port %u\n", server.listeningPort());
    std::fflush(stdout);
    const int status = application.exec();
    server.Stop();
    std::printf("%lld connections, %lld downloads\n", connections, downloads);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3)
        return usage();
    if (arguments[1] == QLatin1String("index") && arguments.size() == 3)
        return writeIndex(arguments[2]);
    if (arguments[1] == QLatin1String("serve"))
        return serve(application, arguments);
    return usage();
}
