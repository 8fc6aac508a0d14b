#include "commandline.h"

#include "foldername.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

constexpr int mostSources = 25;

QString defaultSnapshotFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/vantor";
}

QString defaultRecordingFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/vantor";
}

int smallestGrid(int sources)
{
    for (int count : {1, 4, 9, 16}) {
        if (sources <= count)
            return count;
    }
    return 25;
}

} // namespace

CommandLine::CommandLine(const ViewerOptions& keptOptions)
    : kept(keptOptions)
{
    parser.setApplicationDescription(
        tr("Shows up to 25 cameras, network streams and files at once.\n\n"
           "  vantor-viewer rtsp://user:password@192.168.1.64/stream film.mp4 'video0|1280x720|25'\n\n"
           "Without an address it shows the channels of the devices, of a built-in one if none is given."));
    parser.addPositionalArgument("address",
                                 tr("Network address, file, capture device as name|size|rate, or channel of a "
                                    "device as device:name/channel/stream, whose stream is main or sub."),
                                 "[address...]");
    parser.addOptions({
        {{"h", "help"}, tr("Shows this help.")},
        {{"v", "version"}, tr("Shows the version.")},
        {"devices", tr("JSON file that describes a device; may be given several times."), "FILE"},
        {"grid", tr("Number of cells: 1, 4, 9, 16 or 25."), "N"},
        {"transport", tr("Transport of network streams: tcp or udp; tcp unless set."), "NAME"},
        {"mode", tr("How pictures are drawn: image or opengl; opengl unless set."), "NAME"},
        {"hardware", tr("Hardware decoder, such as vaapi or cuda; none decodes in software."), "NAME"},
        {"read-timeout", tr("After so long without data a stream is lost and opened again; 0: not again."), "MS",
         "3000"},
        {"connect-timeout", tr("How long opening an address may take."), "MS", "3000"},
        {"capture-format", tr("FFmpeg's input format of capture addresses, such as v4l2 or lavfi."), "NAME"},
        {"snapshots", tr("Folder of the snapshots; Pictures/vantor unless given."), "DIR"},
        {"recordings", tr("Folder of the recordings that are started by hand; Videos/vantor unless given."), "DIR"},
        {"record", tr("Records whatever plays below this folder."), "DIR"},
        {"record-interval", tr("Length of one recording file; without it a file has no limit."), "SECONDS"},
        {"seconds", tr("Ends after so many seconds."), "N"},
        {"screenshot", tr("Writes what the screen shows at the end to a PNG file; needs --seconds."), "FILE"},
        {"debug", tr("Writes what the video threads do to the log.")},
    });
}

CommandLine::Outcome CommandLine::parse(const QStringList& arguments)
{
    if (!parser.parse(arguments)) {
        fail(parser.errorText());
        return Outcome::Error;
    }
    if (parser.isSet("help")) {
        text = parser.helpText();
        return Outcome::Help;
    }
    if (parser.isSet("version")) {
        text = QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion() + '\n';
        return Outcome::Version;
    }
    return readAll() ? Outcome::Run : Outcome::Error;
}

ViewerOptions CommandLine::options() const { return result; }

QString CommandLine::message() const { return text; }

bool CommandLine::readAll()
{
    result = kept;
    if (parser.isSet("hardware"))
        result.hardware = parser.value("hardware");
    result.captureFormat = parser.value("capture-format");
    result.debug = parser.isSet("debug");
    readFolders();
    return readTransport() && readMode() && readTimes() && readScreenshot() && readRecording() && readDevices()
        && readSources() && readGrid();
}

void CommandLine::readFolders()
{
    if (parser.isSet("snapshots"))
        result.snapshotFolder = parser.value("snapshots");
    if (result.snapshotFolder.isEmpty())
        result.snapshotFolder = defaultSnapshotFolder();
    if (parser.isSet("recordings"))
        result.recordingFolder = parser.value("recordings");
    if (result.recordingFolder.isEmpty())
        result.recordingFolder = defaultRecordingFolder();
}

bool CommandLine::readSources()
{
    const QStringList addresses = parser.positionalArguments();
    if (addresses.size() > mostSources)
        return fail(tr("%1 addresses are more than the %2 cells.").arg(addresses.size()).arg(mostSources));
    if (addresses.contains(QString()))
        return fail(tr("An address is empty."));
    result.keepsSources = addresses.isEmpty() && !parser.isSet("devices");
    if (!result.keepsSources)
        result.sources.clear();
    for (const QString& address : addresses)
        result.sources.append(sourceOf(address));
    result.showDevices = addresses.isEmpty() || parser.isSet("devices");
    return true;
}

bool CommandLine::readDevices()
{
    if (parser.isSet("devices")) {
        result.devices.clear();
        result.deviceFiles.clear();
    }
    for (const QString& file : parser.values("devices")) {
        if (!readDevice(file))
            return false;
    }
    if (result.devices.isEmpty())
        result.devices.append(MediaDeviceConfig::builtIn());
    return true;
}

bool CommandLine::readDevice(const QString& file)
{
    QString error;
    const MediaDeviceConfig device = MediaDeviceConfig::fromJsonFile(file, &error);
    if (!device.isValid())
        return fail(error);
    result.devices.append(device);
    result.deviceFiles.append(file);
    return true;
}

bool CommandLine::readGrid()
{
    int shown = result.sources.size();
    for (const MediaDeviceConfig& device : qAsConst(result.devices))
        shown += result.sources.isEmpty() ? device.channels.size() : 0;
    if (!result.keepsSources || kept.sources.isEmpty())
        result.cellCount = smallestGrid(shown);
    if (!parser.isSet("grid"))
        return true;
    const QString value = parser.value("grid");
    if (!QStringList{"1", "4", "9", "16", "25"}.contains(value))
        return fail(tr("--grid must be 1, 4, 9, 16 or 25, not \"%1\".").arg(value));
    result.cellCount = value.toInt();
    return true;
}

bool CommandLine::readTransport()
{
    if (parser.isSet("transport"))
        result.transport = parser.value("transport");
    if (result.transport == "tcp" || result.transport == "udp")
        return true;
    return fail(tr("--transport must be tcp or udp, not \"%1\".").arg(result.transport));
}

bool CommandLine::readMode()
{
    if (!parser.isSet("mode"))
        return true;
    const QString mode = parser.value("mode");
    if (mode != "image" && mode != "opengl")
        return fail(tr("--mode must be image or opengl, not \"%1\".").arg(mode));
    result.mode = mode == "image" ? VideoMode_Image : VideoMode_Opengl;
    return true;
}

bool CommandLine::readTimes()
{
    return readNumber("read-timeout", 0, result.readTimeout) && readNumber("connect-timeout", 1, result.connectTimeout)
        && (!parser.isSet("seconds") || readNumber("seconds", 1, result.seconds));
}

bool CommandLine::readScreenshot()
{
    result.screenshot = parser.value("screenshot");
    if (!parser.isSet("screenshot"))
        return true;
    if (result.screenshot.isEmpty())
        return fail(tr("--screenshot needs the name of a file."));
    return result.seconds > 0 || fail(tr("--screenshot needs --seconds, the time after which it is taken."));
}

// Files that are being written are named by their time only, hence two folders.
bool CommandLine::readRecording()
{
    for (const QString& option : {QString("record"), QString("recordings")}) {
        if (parser.isSet(option) && parser.value(option).isEmpty())
            return fail(tr("--%1 needs the name of a folder.").arg(option));
    }
    result.autoRecordFolder = parser.value("record");
    const bool isOne = FolderName::absolute(result.autoRecordFolder) == FolderName::absolute(result.recordingFolder);
    if (parser.isSet("record") && isOne)
        return fail(tr("--record and --recordings must be different folders."));
    return !parser.isSet("record-interval") || readNumber("record-interval", 1, result.recordInterval);
}

bool CommandLine::readNumber(const QString& option, int minimum, int& value)
{
    bool isNumber = false;
    value = parser.value(option).toInt(&isNumber);
    if (isNumber && value >= minimum)
        return true;
    return fail(tr("--%1 must be a whole number of at least %2, not \"%3\".")
                    .arg(option)
                    .arg(minimum)
                    .arg(parser.value(option)));
}

bool CommandLine::fail(const QString& reason)
{
    text = tr("vantor-viewer: %1\nvantor-viewer --help lists the options.\n").arg(reason);
    return false;
}

Source CommandLine::sourceOf(const QString& address) const
{
    Source source;
    source.url = address;
    source.transport = result.transport;
    source.captureFormat = result.captureFormat;
    return source;
}
