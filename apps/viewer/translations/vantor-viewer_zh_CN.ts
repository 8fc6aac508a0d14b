<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CellLook</name>
    <message>
        <source>Sound</source>
        <translation>声音</translation>
    </message>
    <message>
        <source>Talk</source>
        <translation>对讲</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>抓图</translation>
    </message>
    <message>
        <source>Record H.264 or H.265</source>
        <translation>录像(H.264 或 H.265)</translation>
    </message>
    <message>
        <source>Main or sub stream</source>
        <translation>主码流或子码流</translation>
    </message>
</context>
<context>
    <name>CellRecorder</name>
    <message>
        <source>%1: recording is off</source>
        <translation>%1:录像已停止</translation>
    </message>
    <message>
        <source>%1: recording is on</source>
        <translation>%1:录像已开始</translation>
    </message>
    <message>
        <source>No recording: nothing is playing in cell %1</source>
        <translation>无法录像:窗格 %1 没有正在播放的画面</translation>
    </message>
    <message>
        <source>Recording to %1</source>
        <translation>正在录像到 %1</translation>
    </message>
    <message>
        <source>Recorded: %1</source>
        <translation>已录像:%1</translation>
    </message>
    <message>
        <source>The recording ended too soon, perhaps the disk is full; what was written is %1</source>
        <translation>录像提前结束,磁盘可能已满;已写入的内容在 %1</translation>
    </message>
    <message>
        <source>The recording could not be written to %1</source>
        <translation>录像无法写入 %1</translation>
    </message>
    <message>
        <source>%1 cannot be recorded: only H.264 and H.265 pictures can</source>
        <translation>%1 无法录像:只支持 H.264 和 H.265 画面</translation>
    </message>
</context>
<context>
    <name>CellState</name>
    <message>
        <source>No source</source>
        <translation>无视频源</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation>正在连接…</translation>
    </message>
    <message>
        <source>Cannot be opened, trying again…</source>
        <translation>无法打开,正在重试…</translation>
    </message>
    <message>
        <source>Too many connections, trying again…</source>
        <translation>连接数已满,正在重试…</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>正在播放</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>已暂停</translation>
    </message>
    <message>
        <source>Connection lost</source>
        <translation>连接中断</translation>
    </message>
    <message>
        <source>End of file</source>
        <translation>文件播放完毕</translation>
    </message>
    <message>
        <source>Cannot be played</source>
        <translation>无法播放</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows up to 25 cameras, network streams and files at once.

  vantor-viewer rtsp://user:password@192.168.1.64/stream film.mp4 &apos;video0|1280x720|25&apos;

Without an address it shows the channels of the devices, of a built-in one if none is given.</source>
        <translation>同时显示最多 25 路摄像机、网络流和文件。

  vantor-viewer rtsp://user:password@192.168.1.64/stream film.mp4 &apos;video0|1280x720|25&apos;

不带地址时显示各设备的通道;没有指定设备时显示内置设备的通道。</translation>
    </message>
    <message>
        <source>Network address, file, capture device as name|size|rate, or channel of a device as device:name/channel/stream, whose stream is main or sub.</source>
        <translation>网络地址、文件、采集设备(名称|大小|帧率),或设备的通道(device:名称/通道/码流,码流为 main 或 sub)。</translation>
    </message>
    <message>
        <source>Shows this help.</source>
        <translation>显示此帮助。</translation>
    </message>
    <message>
        <source>Shows the version.</source>
        <translation>显示版本。</translation>
    </message>
    <message>
        <source>JSON file that describes a device; may be given several times.</source>
        <translation>描述设备的 JSON 文件;可以指定多个。</translation>
    </message>
    <message>
        <source>Number of cells: 1, 4, 9, 16 or 25.</source>
        <translation>窗格数:1、4、9、16 或 25。</translation>
    </message>
    <message>
        <source>Transport of network streams: tcp or udp; tcp unless set.</source>
        <translation>网络流的传输方式:tcp 或 udp;默认 tcp。</translation>
    </message>
    <message>
        <source>How pictures are drawn: image or opengl; opengl unless set.</source>
        <translation>画面的绘制方式:image 或 opengl;默认 opengl。</translation>
    </message>
    <message>
        <source>Hardware decoder, such as vaapi or cuda; none decodes in software.</source>
        <translation>硬件解码器,如 vaapi 或 cuda;none 表示软件解码。</translation>
    </message>
    <message>
        <source>After so long without data a stream is lost and opened again; 0: not again.</source>
        <translation>多久没有数据视为中断并重新打开;0 表示不再打开。</translation>
    </message>
    <message>
        <source>How long opening an address may take.</source>
        <translation>打开地址的最长时间。</translation>
    </message>
    <message>
        <source>FFmpeg&apos;s input format of capture addresses, such as v4l2 or lavfi.</source>
        <translation>采集地址的 FFmpeg 输入格式,如 v4l2 或 lavfi。</translation>
    </message>
    <message>
        <source>Folder of the snapshots; Pictures/vantor unless given.</source>
        <translation>抓图文件夹;默认 图片/vantor。</translation>
    </message>
    <message>
        <source>Folder of the recordings that are started by hand; Videos/vantor unless given.</source>
        <translation>手动录像的文件夹;默认 视频/vantor。</translation>
    </message>
    <message>
        <source>Records whatever plays below this folder.</source>
        <translation>把播放的一切录像到此文件夹下。</translation>
    </message>
    <message>
        <source>Length of one recording file; without it a file has no limit.</source>
        <translation>单个录像文件的时长;不指定则不限。</translation>
    </message>
    <message>
        <source>Ends after so many seconds.</source>
        <translation>若干秒后退出。</translation>
    </message>
    <message>
        <source>Writes what the screen shows at the end to a PNG file; needs --seconds.</source>
        <translation>退出前把屏幕内容写入 PNG 文件;需要 --seconds。</translation>
    </message>
    <message>
        <source>Writes what the video threads do to the log.</source>
        <translation>把视频线程的活动写入日志。</translation>
    </message>
    <message>
        <source>%1 addresses are more than the %2 cells.</source>
        <translation>%1 个地址多于 %2 个窗格。</translation>
    </message>
    <message>
        <source>An address is empty.</source>
        <translation>有一个地址为空。</translation>
    </message>
    <message>
        <source>--grid must be 1, 4, 9, 16 or 25, not &quot;%1&quot;.</source>
        <translation>--grid 必须是 1、4、9、16 或 25,而不是“%1”。</translation>
    </message>
    <message>
        <source>--transport must be tcp or udp, not &quot;%1&quot;.</source>
        <translation>--transport 必须是 tcp 或 udp,而不是“%1”。</translation>
    </message>
    <message>
        <source>--mode must be image or opengl, not &quot;%1&quot;.</source>
        <translation>--mode 必须是 image 或 opengl,而不是“%1”。</translation>
    </message>
    <message>
        <source>--screenshot needs the name of a file.</source>
        <translation>--screenshot 需要文件名。</translation>
    </message>
    <message>
        <source>--screenshot needs --seconds, the time after which it is taken.</source>
        <translation>--screenshot 需要 --seconds,即多久之后截屏。</translation>
    </message>
    <message>
        <source>--%1 needs the name of a folder.</source>
        <translation>--%1 需要文件夹名。</translation>
    </message>
    <message>
        <source>--record and --recordings must be different folders.</source>
        <translation>--record 和 --recordings 必须是不同的文件夹。</translation>
    </message>
    <message>
        <source>--%1 must be a whole number of at least %2, not &quot;%3&quot;.</source>
        <translation>--%1 必须是不小于 %2 的整数,而不是“%3”。</translation>
    </message>
    <message>
        <source>vantor-viewer: %1
vantor-viewer --help lists the options.
</source>
        <translation>vantor-viewer: %1
vantor-viewer --help 列出所有选项。
</translation>
    </message>
</context>
<context>
    <name>DevicePanel</name>
    <message>
        <source>Devices</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Open device file…</source>
        <translation>打开设备文件…</translation>
    </message>
</context>
<context>
    <name>DeviceTree</name>
    <message>
        <source>Devices</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>%1 stream</source>
        <translation>%1 码流</translation>
    </message>
</context>
<context>
    <name>Devices</name>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
</context>
<context>
    <name>DownloadDialog</name>
    <message>
        <source>Download – %1</source>
        <translation>下载 – %1</translation>
    </message>
    <message>
        <source>Show folder</source>
        <translation>显示文件夹</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Ending…</source>
        <translation>正在结束…</translation>
    </message>
    <message>
        <source>Waiting for the device…</source>
        <translation>正在等待设备…</translation>
    </message>
    <message>
        <source>At %1 – %2 fetched</source>
        <translation>位于 %1 – 已取得 %2</translation>
    </message>
    <message>
        <source>the beginning</source>
        <translation>开头</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>The download is not complete. End it? What was written so far stays.</source>
        <translation>下载尚未完成。要结束吗?已写入的内容会保留。</translation>
    </message>
    <message>
        <source>End the download</source>
        <translation>结束下载</translation>
    </message>
    <message>
        <source>Go on</source>
        <translation>继续</translation>
    </message>
</context>
<context>
    <name>DownloadForm</name>
    <message>
        <source>with sound</source>
        <translation>包含声音</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>时段</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>浏览…</translation>
    </message>
    <message>
        <source>Folder for downloads</source>
        <translation>下载文件夹</translation>
    </message>
    <message>
        <source>The period must end after it begins.</source>
        <translation>时段的结束必须晚于开始。</translation>
    </message>
    <message>
        <source>A download covers 24 hours at most.</source>
        <translation>一次下载最多 24 小时。</translation>
    </message>
    <message>
        <source>Choose the folder that the files go to.</source>
        <translation>请选择保存文件的文件夹。</translation>
    </message>
</context>
<context>
    <name>DownloadReport</name>
    <message>
        <source>What was written until then stays: %1</source>
        <translation>此前已写入的内容会保留:%1</translation>
    </message>
    <message>
        <source>Of the rest of the period, %1, there is no recording.</source>
        <translation>时段的其余部分(%1)没有录像。</translation>
    </message>
    <message>
        <source>Complete.</source>
        <translation>已完成。</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>已取消。</translation>
    </message>
    <message>
        <source>Nothing was recorded in this period.</source>
        <translation>该时段没有录像。</translation>
    </message>
    <message>
        <source>What the device sent has no picture to begin with, so nothing was written.</source>
        <translation>设备发送的内容没有可作为开头的画面,因此没有写入任何内容。</translation>
    </message>
    <message>
        <source>The device does not send anything any more.</source>
        <translation>设备不再发送数据。</translation>
    </message>
    <message>
        <source>The device broke the download off (result %1).</source>
        <translation>设备中断了下载(结果 %1)。</translation>
    </message>
    <message>
        <source>The device does not say how its pictures are encoded, so they can&apos;t be written.</source>
        <translation>设备没有说明画面的编码方式,因此无法写入。</translation>
    </message>
    <message>
        <source>The device does not describe its pictures (result %1), so they can&apos;t be written.</source>
        <translation>设备没有描述其画面(结果 %1),因此无法写入。</translation>
    </message>
    <message>
        <source>The folder %1 can&apos;t be made or written to.</source>
        <translation>文件夹 %1 无法创建或写入。</translation>
    </message>
    <message>
        <source>The disk is full: there is no room left in %1.</source>
        <translation>磁盘已满:%1 没有剩余空间。</translation>
    </message>
    <message>
        <source>The file can&apos;t be written in %1.</source>
        <translation>无法在 %1 中写入文件。</translation>
    </message>
    <message>
        <source>This device has no recordings to download.</source>
        <translation>此设备没有可下载的录像。</translation>
    </message>
    <message>
        <source>The device has no such channel, or can&apos;t make sense of the period.</source>
        <translation>设备没有该通道,或无法识别该时段。</translation>
    </message>
    <message>
        <source>The device does not answer.</source>
        <translation>设备没有应答。</translation>
    </message>
    <message>
        <source>A download of this channel is running already.</source>
        <translation>该通道已有下载正在进行。</translation>
    </message>
    <message>
        <source>The device is busy. Try again later.</source>
        <translation>设备忙,请稍后再试。</translation>
    </message>
    <message>
        <source>The device has no connection to spare. Close other streams, playbacks or downloads of it.</source>
        <translation>设备没有空闲连接。请关闭它的其他码流、回放或下载。</translation>
    </message>
    <message>
        <source>The device refuses the download (result %1).</source>
        <translation>设备拒绝下载(结果 %1)。</translation>
    </message>
    <message>
        <source>%1 in one file.</source>
        <translation>%1,共一个文件。</translation>
    </message>
    <message>
        <source>%1 in %2 files.</source>
        <translation>%1,共 %2 个文件。</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 分 %2 秒</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 小时 %2 分</translation>
    </message>
</context>
<context>
    <name>DownloadedFiles</name>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>时长</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
</context>
<context>
    <name>KeptSettings</name>
    <message>
        <source>The settings in %1 cannot be read.</source>
        <translation>无法读取 %1 中的设置。</translation>
    </message>
    <message>
        <source>They are kept as %1.</source>
        <translation>原文件保留为 %1。</translation>
    </message>
</context>
<context>
    <name>LogPanel</name>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Everything</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Warnings and errors</source>
        <translation>警告和错误</translation>
    </message>
    <message>
        <source>Errors</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>From</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>&amp;Show</source>
        <translation>显示(&amp;S)</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Copies the selected lines, or all</source>
        <translation>复制选中的行,或全部</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Vantor Viewer</source>
        <translation>Vantor 监控客户端</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Ctrl+D</source>
        <translation>Ctrl+D</translation>
    </message>
    <message>
        <source>Open file…</source>
        <translation>打开文件…</translation>
    </message>
    <message>
        <source>Sources…</source>
        <translation>视频源…</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Open device file…</source>
        <translation>打开设备文件…</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
    <message numerus="yes">
        <source>%n cell(s)</source>
        <translation>
            <numerusform>%n 个窗格</numerusform>
        </translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>抓图</translation>
    </message>
    <message>
        <source>Record (H.264 and H.265 sources)</source>
        <translation>录像(H.264 和 H.265 视频源)</translation>
    </message>
    <message>
        <source>Digital zoom (wheel enlarges, dragging moves)</source>
        <translation>数字缩放(滚轮放大,拖动移动)</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>声音</translation>
    </message>
    <message>
        <source>Main or sub stream</source>
        <translation>主码流或子码流</translation>
    </message>
    <message>
        <source>Start again</source>
        <translation>重新开始</translation>
    </message>
    <message>
        <source>Close source</source>
        <translation>关闭视频源</translation>
    </message>
    <message>
        <source>Snapshot folder…</source>
        <translation>抓图文件夹…</translation>
    </message>
    <message>
        <source>Enlarge cell (double click)</source>
        <translation>放大窗格(双击)</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>Stream</source>
        <translation>码流</translation>
    </message>
    <message>
        <source>as fits the cell</source>
        <translation>按窗格大小自动选择</translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Choose a device file</source>
        <translation>选择设备文件</translation>
    </message>
    <message>
        <source>Devices (*.json)</source>
        <translation>设备 (*.json)</translation>
    </message>
    <message>
        <source>Device file</source>
        <translation>设备文件</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n channel(s)</source>
        <translation>
            <numerusform>%1:%n 个通道</numerusform>
        </translation>
    </message>
    <message>
        <source>Folder of the snapshots</source>
        <translation>抓图文件夹</translation>
    </message>
    <message>
        <source>Digital zoom: the wheel enlarges the picture, dragging moves it</source>
        <translation>数字缩放:滚轮放大画面,拖动移动画面</translation>
    </message>
    <message>
        <source>Digital zoom is off</source>
        <translation>数字缩放已关闭</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>实时</translation>
    </message>
    <message>
        <source>Ctrl+Shift+L</source>
        <translation>Ctrl+Shift+L</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>回放</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Recordings of this cell</source>
        <translation>此窗格的录像</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>设置…</translation>
    </message>
    <message>
        <source>Ctrl+,</source>
        <translation>Ctrl+,</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Ctrl+Shift+M</source>
        <translation>Ctrl+Shift+M</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
</context>
<context>
    <name>PlaceTree</name>
    <message>
        <source>Channels with recordings</source>
        <translation>有录像的通道</translation>
    </message>
</context>
<context>
    <name>PlaybackBar</name>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>%1×</source>
        <translation>%1×</translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation>暂停(空格)</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>播放(空格)</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>实时</translation>
    </message>
</context>
<context>
    <name>PlaybackControls</name>
    <message>
        <source>1/4×</source>
        <translation>1/4×</translation>
    </message>
    <message>
        <source>1/2×</source>
        <translation>1/2×</translation>
    </message>
    <message>
        <source>1×</source>
        <translation>1×</translation>
    </message>
    <message>
        <source>2×</source>
        <translation>2×</translation>
    </message>
    <message>
        <source>4×</source>
        <translation>4×</translation>
    </message>
    <message>
        <source>8×</source>
        <translation>8×</translation>
    </message>
    <message>
        <source>16×</source>
        <translation>16×</translation>
    </message>
    <message>
        <source>Previous recording</source>
        <translation>上一段录像</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Next recording</source>
        <translation>下一段录像</translation>
    </message>
    <message>
        <source>Whole day</source>
        <translation>全天</translation>
    </message>
    <message>
        <source>Look for recordings again</source>
        <translation>重新查找录像</translation>
    </message>
    <message>
        <source>Download…</source>
        <translation>下载…</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Digital zoom (wheel enlarges, dragging moves)</source>
        <translation>数字缩放(滚轮放大,拖动移动)</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>抓图</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>声音</translation>
    </message>
    <message>
        <source>Speed (+ and -)</source>
        <translation>速度(+ 和 -)</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
</context>
<context>
    <name>PlaybackPage</name>
    <message>
        <source>Recordings</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Nothing has been recorded of %1 yet</source>
        <translation>%1 还没有录像</translation>
    </message>
    <message>
        <source>Nothing is recorded after %1 on this day</source>
        <translation>当天 %1 之后没有录像</translation>
    </message>
    <message>
        <source>There is no later recording</source>
        <translation>没有更晚的录像</translation>
    </message>
    <message>
        <source>The sound is on; it is heard at normal speed</source>
        <translation>声音已打开;正常速度时可以听到</translation>
    </message>
    <message>
        <source>The sound is off</source>
        <translation>声音已关闭</translation>
    </message>
    <message>
        <source>Nothing has been recorded yet
Record a cell on the Live page with R; when that ends it is found here</source>
        <translation>还没有任何录像
在“实时”页按 R 录制窗格;结束后即可在此找到</translation>
    </message>
    <message>
        <source>Looking for recordings…</source>
        <translation>正在查找录像…</translation>
    </message>
    <message>
        <source>%1 has no recordings</source>
        <translation>%1 没有录像</translation>
    </message>
    <message>
        <source>Nothing is recorded on this day</source>
        <translation>当天没有录像</translation>
    </message>
</context>
<context>
    <name>PlaybackState</name>
    <message>
        <source>Click on the time line, or press Space, to play</source>
        <translation>点击时间轴或按空格键播放</translation>
    </message>
    <message>
        <source>Starting…</source>
        <translation>正在开始…</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>正在播放</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>已暂停</translation>
    </message>
    <message>
        <source>End of the recordings</source>
        <translation>录像播放完毕</translation>
    </message>
    <message>
        <source>Too many connections; the device has none to spare</source>
        <translation>连接数已满;设备没有空闲连接</translation>
    </message>
    <message>
        <source>This recording cannot be played</source>
        <translation>此录像无法播放</translation>
    </message>
</context>
<context>
    <name>RecordingCalendar</name>
    <message>
        <source>Calendar</source>
        <translation>日历</translation>
    </message>
</context>
<context>
    <name>RecordingPlaces</name>
    <message>
        <source>Recorded all the time</source>
        <translation>全时录像</translation>
    </message>
    <message>
        <source>Recorded here</source>
        <translation>本机录像</translation>
    </message>
    <message>
        <source>Cell %1</source>
        <translation>窗格 %1</translation>
    </message>
    <message>
        <source>%1, channel %2, %3</source>
        <translation>%1,通道 %2,%3</translation>
    </message>
    <message>
        <source>%1, channel %2, downloaded</source>
        <translation>%1,通道 %2,已下载</translation>
    </message>
</context>
<context>
    <name>RecordingPlayer</name>
    <message>
        <source>No snapshot: nothing is playing</source>
        <translation>无法抓图:没有正在播放的画面</translation>
    </message>
    <message>
        <source>The snapshot could not be written to %1</source>
        <translation>抓图无法写入 %1</translation>
    </message>
    <message>
        <source>Snapshot: %1</source>
        <translation>抓图:%1</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>no limit</source>
        <translation>不限</translation>
    </message>
    <message>
        <source> min</source>
        <translation> 分钟</translation>
    </message>
    <message>
        <source>OpenGL</source>
        <translation>OpenGL</translation>
    </message>
    <message>
        <source>Painter (without OpenGL)</source>
        <translation>绘图器(不用 OpenGL)</translation>
    </message>
    <message>
        <source>As large as fits</source>
        <translation>尽量放大</translation>
    </message>
    <message>
        <source>Own size, or smaller</source>
        <translation>原始大小或更小</translation>
    </message>
    <message>
        <source>Stretched over the cell</source>
        <translation>拉伸填满窗格</translation>
    </message>
    <message>
        <source>That of the system</source>
        <translation>跟随系统</translation>
    </message>
    <message>
        <source>&amp;Snapshots</source>
        <translation>抓图(&amp;S)</translation>
    </message>
    <message>
        <source>Folder of the snapshots</source>
        <translation>抓图文件夹</translation>
    </message>
    <message>
        <source>&amp;Recordings</source>
        <translation>录像(&amp;R)</translation>
    </message>
    <message>
        <source>Folder of the recordings</source>
        <translation>录像文件夹</translation>
    </message>
    <message>
        <source>&amp;Length of a recording file</source>
        <translation>录像文件时长(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Transport of new addresses</source>
        <translation>新地址的传输方式(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Hardware decoding</source>
        <translation>硬件解码(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Drawing</source>
        <translation>绘制方式(&amp;D)</translation>
    </message>
    <message>
        <source>Size of &amp;pictures</source>
        <translation>画面大小(&amp;P)</translation>
    </message>
    <message>
        <source>L&amp;anguage (from the next start on)</source>
        <translation>语言(下次启动生效)(&amp;A)</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>选择…</translation>
    </message>
</context>
<context>
    <name>Snapshots</name>
    <message>
        <source>Snapshots go to %1</source>
        <translation>抓图保存到 %1</translation>
    </message>
    <message>
        <source>No snapshot: nothing is playing in cell %1</source>
        <translation>无法抓图:窗格 %1 没有正在播放的画面</translation>
    </message>
    <message>
        <source>Snapshot: %1</source>
        <translation>抓图:%1</translation>
    </message>
    <message>
        <source>The snapshot could not be written to %1</source>
        <translation>抓图无法写入 %1</translation>
    </message>
</context>
<context>
    <name>SourceEditor</name>
    <message>
        <source>Add source</source>
        <translation>添加视频源</translation>
    </message>
    <message>
        <source>Edit source</source>
        <translation>编辑视频源</translation>
    </message>
    <message>
        <source>made from the address</source>
        <translation>由地址生成</translation>
    </message>
    <message>
        <source>For capture devices, whose address is name|size|rate; empty for cameras</source>
        <translation>用于采集设备,地址为 名称|大小|帧率;摄像机留空</translation>
    </message>
    <message>
        <source>File…</source>
        <translation>文件…</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Transport</source>
        <translation>传输方式</translation>
    </message>
    <message>
        <source>Capture format</source>
        <translation>采集格式</translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation>选择文件</translation>
    </message>
</context>
<context>
    <name>SourcesDialog</name>
    <message>
        <source>Sources</source>
        <translation>视频源</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>Transport</source>
        <translation>传输方式</translation>
    </message>
    <message>
        <source>Capture format</source>
        <translation>采集格式</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>(空)</translation>
    </message>
    <message>
        <source>&amp;Add…</source>
        <translation>添加(&amp;A)…</translation>
    </message>
    <message>
        <source>&amp;Edit…</source>
        <translation>编辑(&amp;E)…</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>删除(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation>上移(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Down</source>
        <translation>下移(&amp;D)</translation>
    </message>
</context>
<context>
    <name>Timeline</name>
    <message>
        <source>Time line</source>
        <translation>时间轴</translation>
    </message>
</context>
<context>
    <name>VideoCell</name>
    <message>
        <source>%1: somebody else is talking there</source>
        <translation>%1:有其他人正在对讲</translation>
    </message>
    <message>
        <source>%1: the device cannot be talked to</source>
        <translation>%1:设备无法对讲</translation>
    </message>
    <message>
        <source>%1: not a file, a camera or an address that can be played</source>
        <translation>%1:不是可以播放的文件、摄像机或地址</translation>
    </message>
    <message>
        <source>%1  %2 — %3</source>
        <translation>%1  %2 — %3</translation>
    </message>
    <message>
        <source>%1: sound off</source>
        <translation>%1:声音已关闭</translation>
    </message>
    <message>
        <source>%1: sound on</source>
        <translation>%1:声音已打开</translation>
    </message>
    <message>
        <source>%1: talk-back is off</source>
        <translation>%1:对讲已关闭</translation>
    </message>
    <message>
        <source>%1: talk-back is on</source>
        <translation>%1:对讲已打开</translation>
    </message>
    <message>
        <source>%1 has no talk-back; only devices do</source>
        <translation>%1 不支持对讲;只有设备支持</translation>
    </message>
    <message>
        <source>%1 · %2 stream</source>
        <translation>%1 · %2 码流</translation>
    </message>
    <message>
        <source>No source
Drop a channel, a file or an address here</source>
        <translation>无视频源
可将通道、文件或地址拖放到此处</translation>
    </message>
    <message>
        <source>Connection lost, trying again…</source>
        <translation>连接中断,正在重试…</translation>
    </message>
</context>
<context>
    <name>VolumeBar</name>
    <message>
        <source>Volume of the selected cell</source>
        <translation>所选窗格的音量</translation>
    </message>
    <message>
        <source>Level of the selected cell</source>
        <translation>所选窗格的电平</translation>
    </message>
</context>
</TS>
