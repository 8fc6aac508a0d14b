// A host that knows the library only from its installed headers: shows a test picture until it plays.
#include <aacencoder/easyaacencoder.h>
#include <core_video/ffmpegvideothread.h>
#include <core_video/urlvideowidget.h>
#include <core_videobase/standardvideowidget.h>
#include <qttoolkit/quihelper.h>

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (QUIHelper::urlToIp("rtsp://user:secret@192.0.2.7:554/main") != "192.0.2.7")
        return 2;
    Easy_AACEncoder_Release(nullptr);

    UrlVideoWidget video;
    video.setVideoMode(VideoMode_Image);
    video.setCaptureFormat("lavfi");
    video.setUrl("testsrc2|320x240|25");
    QObject::connect(&video, &StandardVideoWidget::sig_receivePlayStart, &application, [] { QApplication::exit(0); });
    QTimer::singleShot(20000, &application, [] { QApplication::exit(1); });
    return video.start() ? application.exec() : 3;
}
