#include <core_video/urlvideowidget.h>

#include <QApplication>
#include <QShortcut>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (application.arguments().size() != 2)
        qFatal("usage: minimal ADDRESS");

    UrlVideoWidget video;
    video.resize(960, 540);
    video.setUrl(application.arguments().at(1)); // "rtsp://user:password@camera/stream", "clip.mp4", ...

    QObject::connect(&video, &UrlVideoWidget::sig_receivePlayStart, [] { qInfo("playing"); });
    QObject::connect(&video, &UrlVideoWidget::sig_receivePlayFinsh, [] { qInfo("finished"); });

    // Ctrl+S writes the next picture to snapshots/<date>/live/.
    QShortcut save(QKeySequence::Save, &video);
    QObject::connect(&save, &QShortcut::activated, [&video] { video.snap("snapshots", false); });

    video.show();
    return video.start() ? application.exec() : 1;
}
