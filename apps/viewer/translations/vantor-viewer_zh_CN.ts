<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CellLook</name>
    <message>
        <source>Sound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Talk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record H.264 or H.265</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Main or sub stream</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CellRecorder</name>
    <message>
        <source>%1: recording is off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: recording is on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No recording: nothing is playing in cell %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recorded: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The recording ended too soon, perhaps the disk is full; what was written is %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The recording could not be written to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be recorded: only H.264 and H.265 pictures can</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CellState</name>
    <message>
        <source>No source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot be opened, trying again…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many connections, trying again…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Playing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End of file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot be played</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows up to 25 cameras, network streams and files at once.

  vantor-viewer rtsp://user:password@192.168.1.64/stream film.mp4 &apos;video0|1280x720|25&apos;

Without an address it shows the channels of the devices, of a built-in one if none is given.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network address, file, capture device as name|size|rate, or channel of a device as device:name/channel/stream, whose stream is main or sub.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows this help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JSON file that describes a device; may be given several times.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of cells: 1, 4, 9, 16 or 25.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transport of network streams: tcp or udp; tcp unless set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How pictures are drawn: image or opengl; opengl unless set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hardware decoder, such as vaapi or cuda; none decodes in software.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>After so long without data a stream is lost and opened again; 0: not again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How long opening an address may take.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FFmpeg&apos;s input format of capture addresses, such as v4l2 or lavfi.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder of the snapshots; Pictures/vantor unless given.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder of the recordings that are started by hand; Videos/vantor unless given.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Records whatever plays below this folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Length of one recording file; without it a file has no limit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ends after so many seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writes what the screen shows at the end to a PNG file; needs --seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writes what the video threads do to the log.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 addresses are more than the %2 cells.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An address is empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--grid must be 1, 4, 9, 16 or 25, not &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--transport must be tcp or udp, not &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--mode must be image or opengl, not &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--screenshot needs the name of a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--screenshot needs --seconds, the time after which it is taken.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--%1 needs the name of a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--record and --recordings must be different folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--%1 must be a whole number of at least %2, not &quot;%3&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>vantor-viewer: %1
vantor-viewer --help lists the options.
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DevicePanel</name>
    <message>
        <source>Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open device file…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceTree</name>
    <message>
        <source>Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 stream</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Devices</name>
    <message>
        <source>Device</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DownloadDialog</name>
    <message>
        <source>Download – %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ending…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for the device…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>At %1 – %2 fetched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the beginning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download is not complete. End it? What was written so far stays.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End the download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go on</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DownloadForm</name>
    <message>
        <source>with sound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Period</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder for downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The period must end after it begins.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A download covers 24 hours at most.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the folder that the files go to.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DownloadReport</name>
    <message>
        <source>What was written until then stays: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Of the rest of the period, %1, there is no recording.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was recorded in this period.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What the device sent has no picture to begin with, so nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device does not send anything any more.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device broke the download off (result %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device does not say how its pictures are encoded, so they can&apos;t be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device does not describe its pictures (result %1), so they can&apos;t be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 can&apos;t be made or written to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk is full: there is no room left in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file can&apos;t be written in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This device has no recordings to download.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device has no such channel, or can&apos;t make sense of the period.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device does not answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A download of this channel is running already.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device is busy. Try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device has no connection to spare. Close other streams, playbacks or downloads of it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device refuses the download (result %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 in one file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 in %2 files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DownloadedFiles</name>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KeptSettings</name>
    <message>
        <source>The settings in %1 cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They are kept as %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LogPanel</name>
    <message>
        <source>Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everything</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warnings and errors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Errors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copies the selected lines, or all</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Vantor Viewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open file…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sources…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open device file…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n cell(s)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record (H.264 and H.265 sources)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital zoom (wheel enlarges, dragging moves)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Main or sub stream</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snapshot folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enlarge cell (double click)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stream</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>as fits the cell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a device file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices (*.json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device file</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1: %n channel(s)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Folder of the snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital zoom: the wheel enlarges the picture, dragging moves it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital zoom is off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Shift+L</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Playback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recordings of this cell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Shift+M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlaceTree</name>
    <message>
        <source>Channels with recordings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlaybackBar</name>
    <message>
        <source>Speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlaybackControls</name>
    <message>
        <source>1/4×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1/2×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whole day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Look for recordings again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital zoom (wheel enlarges, dragging moves)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed (+ and -)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlaybackPage</name>
    <message>
        <source>Recordings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing has been recorded of %1 yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing is recorded after %1 on this day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no later recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sound is on; it is heard at normal speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sound is off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing has been recorded yet
Record a cell on the Live page with R; when that ends it is found here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Looking for recordings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has no recordings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing is recorded on this day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click on the time line, or press Space, to play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Playing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End of the recordings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many connections; the device has none to spare</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This recording cannot be played</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordingCalendar</name>
    <message>
        <source>Calendar</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordingPlaces</name>
    <message>
        <source>Recorded all the time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recorded here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cell %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, channel %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, channel %2, downloaded</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordingPlayer</name>
    <message>
        <source>No snapshot: nothing is playing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The snapshot could not be written to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snapshot: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OpenGL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Painter (without OpenGL)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>As large as fits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Own size, or smaller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stretched over the cell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That of the system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder of the snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Recordings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder of the recordings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Length of a recording file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Transport of new addresses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Hardware decoding</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Drawing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size of &amp;pictures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L&amp;anguage (from the next start on)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Snapshots</name>
    <message>
        <source>Snapshots go to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No snapshot: nothing is playing in cell %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snapshot: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The snapshot could not be written to %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SourceEditor</name>
    <message>
        <source>Add source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>made from the address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For capture devices, whose address is name|size|rate; empty for cameras</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transport</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SourcesDialog</name>
    <message>
        <source>Sources</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transport</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Timeline</name>
    <message>
        <source>Time line</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VideoCell</name>
    <message>
        <source>%1: somebody else is talking there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the device cannot be talked to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: not a file, a camera or an address that can be played</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1  %2 — %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: sound off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: sound on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: talk-back is off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: talk-back is on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has no talk-back; only devices do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 · %2 stream</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No source
Drop a channel, a file or an address here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection lost, trying again…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VolumeBar</name>
    <message>
        <source>Volume of the selected cell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Level of the selected cell</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
