#pragma once

#include "core_videobase/standardvideowidget.h"

class FFmpegVideoThread;

/// Shows any address: rtsp and other network addresses, files and capture devices.
///
/// setUrl(), start(), and the picture appears when the source is open. A network source that can't be opened is tried
/// again half a second later, and one that is lost comes back by itself (unless the read time-out of the VideoPara is
/// 0), until stop(). Files are played once, in real time, and can be paused, positioned and played at other speeds.
/// Sound needs no call.
///
/// The widget is made for VideoMode_Opengl, which it is set to when it is created; setVideoMode() chooses another.
/// GUI thread only.
class VANTOR_EXPORT UrlVideoWidget : public StandardVideoWidget
{
    Q_OBJECT

public:
    explicit UrlVideoWidget(QWidget* parent = nullptr);

    /// Waits until a file or a capture device has been closed, so that it is free for others. Network sources take
    /// leave of their servers, and recordings of them are finished, a moment later; the application object's destructor
    /// waits for that.
    ~UrlVideoWidget() override;

    /// The address for the next start(): a file name, a capture address of the form name|size|rate (as in
    /// "video0|1280x720|25"), or a network address, with user and password as they are ("rtsp://user:pass@host/path").
    void setUrl(const QString& url);
    QString getUrl() const;

    /// FFmpeg's input format for capture addresses; the platform's cameras ("v4l2", "dshow") unless set. With "lavfi"
    /// the name is a filter that makes a picture, "testsrc2|640x480|25".
    void setCaptureFormat(const QString& format);
    QString getCaptureFormat() const;

    /// Stream transport of network addresses, "tcp" (the default) or "udp", for the next start().
    void setTransport(const QString& transport);
    QString getTransport() const;

    /// The number in the names of snapshots and recordings, 0 unless set.
    void setChannel(int channel);
    int getChannel() const;

    /// Length and position of a file in milliseconds; 0 while nothing or a live source plays.
    qint64 getDuration() const;
    qint64 getPosition() const;

    /// Whether a file is playing that can be paused and positioned.
    bool isSeekable() const;

    /// Automatic recording, beside the user's own: everything that plays from now on, also after later starts, goes to
    /// `<path>/<date>/live/<start>_<end>_<channel>.mp4`. An empty @p path ends it. A file that is open when the folder
    /// changes is finished in the old one. Nothing while the widget only shows.
    ///
    /// While a file is written its name is `<start>.mp4`, so widgets that begin at the same moment need folders of
    /// their own, and so do the two kinds of recording.
    void setAutoRecord(const QString& path);
    QString getAutoRecord() const;

    void stop() override;

    using StandardVideoWidget::setSpeed;

public Q_SLOTS:
    /// Jumps to @p milliseconds from the start of a file. Nothing on live sources.
    void setPosition(qint64 milliseconds);

    /// Factor of the playing speed of a file, 0.1 to 16.
    void setSpeed(double factor);

    /// Writes the next picture to `<path>/<date>/live/<date and time>_<channel>.jpg`; @p preview asks for snapImage().
    void snap(QString path, bool preview) override;

    /// Length of one file of either kind of recording in seconds, -1 for unlimited; also for later starts.
    void setSaveInterval(int seconds) override;

Q_SIGNALS:
    /// Length of the file that is about to play, in milliseconds.
    void receiveDuration(qint64 duration);

    /// A file of either kind of recording was opened (RecorderRecording, with its name so far), finished (RecorderIdle,
    /// with its final name), or could not be opened or ended too soon (RecorderFailed); see
    /// AbstractVideoThread::recorderStateChanged(). The file of a source that is stopped is finished after stop() has
    /// returned. While a recording is on, opening is tried again with every key frame.
    void recorderStateChanged(const RecorderState& state, const QString& file);

protected:
    bool createVideoThread() override;
    void releaseVideoThread() override;
    void receivePlayFinsh(QObject* thread) override;

private:
    FFmpegVideoThread* urlThread() const;
    bool isNetworkAlone() const;
    void applyRecording();

    QString url;
    QString captureFormat;
    QString transport{"tcp"};
    QString autoRecordPath;
    int saveInterval = -1; // seconds
    int channel = 0;
    bool stopping = false;
};
