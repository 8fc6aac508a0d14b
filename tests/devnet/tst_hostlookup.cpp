#include "devnet/hostlookup.h"
#include "devnet/stopsignal.h"

#include <QElapsedTimer>
#include <QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

/// A resolver that answers when it is told to.
class SlowResolver
{
public:
    void operator()(const std::string&)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return mayAnswer; });
        hasAnswered = true;
        changed.notify_all();
    }

    void answer()
    {
        std::unique_lock<std::mutex> lock(mutex);
        mayAnswer = true;
        changed.notify_all();
        changed.wait(lock, [this] { return hasAnswered; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool mayAnswer = false;
    bool hasAnswered = false;
};

} // namespace

class HostLookupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nameIn_findsTheHost_data();
    void nameIn_findsTheHost();
    void wait_endsWithTheAnswer();
    void wait_endsAtOnce_whenStopped();
    void wait_asksNobody_whenThereIsNoName();
    void resolve_returns();
};

void HostLookupTest::nameIn_findsTheHost_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "rtsp://camera/main"
                           << "camera";
    QTest::newRow("port") << "rtsp://camera.example:8554/main"
                          << "camera.example";
    QTest::newRow("no path") << "http://camera"
                             << "camera";
    QTest::newRow("query") << "http://camera?x=a@b"
                           << "camera";
    QTest::newRow("credentials") << "rtsp://user:pa:ss@camera/main"
                                 << "camera";
    QTest::newRow("an at in the password") << "rtsp://user:p@ss@camera/main"
                                           << "camera";
    QTest::newRow("IPv4") << "rtsp://user:word@10.0.0.4:554/main"
                          << "";
    QTest::newRow("IPv6") << "rtsp://[fe80::1]:554/main"
                          << "";
    QTest::newRow("no host") << "udp://:1234"
                             << "";
    QTest::newRow("no address") << "/srv/a.mp4"
                                << "";
}

void HostLookupTest::nameIn_findsTheHost()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(HostLookup::nameIn(address), name);
}

void HostLookupTest::wait_endsWithTheAnswer()
{
    const auto resolver = std::make_shared<SlowResolver>();
    std::thread answering([resolver] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        resolver->answer();
    });
    const StopSignal stop;
    std::string asked;
    QVERIFY(HostLookup::waitForAnswer("rtsp://camera/", stop, [resolver, &asked](const std::string& host) {
        asked = host;
        (*resolver)(host);
    }));
    answering.join();
    QCOMPARE(asked, std::string("camera"));
}

void HostLookupTest::wait_endsAtOnce_whenStopped()
{
    const auto resolver = std::make_shared<SlowResolver>();
    StopSignal stop;
    std::thread stopping([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request();
    });
    QElapsedTimer timer;
    timer.start();
    QVERIFY(
        !HostLookup::waitForAnswer("rtsp://camera/", stop, [resolver](const std::string& host) { (*resolver)(host); }));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    stopping.join();
    resolver->answer();
}

void HostLookupTest::wait_asksNobody_whenThereIsNoName()
{
    bool asked = false;
    QVERIFY(
        HostLookup::waitForAnswer("rtsp://10.0.0.4/", StopSignal(), [&asked](const std::string&) { asked = true; }));
    QVERIFY(!asked);
}

void HostLookupTest::resolve_returns()
{
    HostLookup::resolve("localhost");
    HostLookup::resolve("nobody.invalid");
}

QTEST_GUILESS_MAIN(HostLookupTest)
#include "tst_hostlookup.moc"
