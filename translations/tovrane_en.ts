<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>FileChooser</name>
    <message>
        <source>选择 PMP 文件</source>
        <translation>Choose PMP files</translation>
    </message>
    <message>
        <source>PMP 视频 (*.pmp *.PMP)</source>
        <translation>PMP video (*.pmp *.PMP)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>选择保存 MP4 的文件夹</source>
        <translation>Choose a folder for the MP4 files</translation>
    </message>
</context>
<context>
    <name>FolderQuestion</name>
    <message numerus="yes">
        <source>%n 个文件的 MP4 无法保存在源文件旁：</source>
        <translation>
            <numerusform>The MP4 of %n file cannot be saved beside it:</numerusform>
            <numerusform>The MP4s of %n files cannot be saved beside them:</numerusform>
        </translation>
    </message>
    <message>
        <source>无法写入的文件夹：</source>
        <translation>The folder that cannot be written:</translation>
    </message>
    <message>
        <source>选择文件夹…</source>
        <translation>Choose a folder…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>无法写入文件夹：%1
请选择另一个文件夹。</source>
        <translation>The folder %1 cannot be written.
Please choose another folder.</translation>
    </message>
</context>
<context>
    <name>ReplaceQuestion</name>
    <message numerus="yes">
        <source>%n 个文件的 MP4 已存在：</source>
        <translation>
            <numerusform>The MP4 of %n file already exists:</numerusform>
            <numerusform>The MP4 of %n files already exists:</numerusform>
        </translation>
    </message>
    <message>
        <source>跳过(&amp;S)</source>
        <translation>&amp;Skip</translation>
    </message>
    <message>
        <source>替换(&amp;R)</source>
        <translation>&amp;Replace</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message numerus="yes">
        <source>恭喜你，成功转换了 %n 个文件</source>
        <translation>
            <numerusform>Converted %n file</numerusform>
            <numerusform>Converted %n files</numerusform>
        </translation>
    </message>
    <message>
        <source>转换中发生错误...........................</source>
        <translation>Errors during conversion:</translation>
    </message>
    <message numerus="yes">
        <source>已取消：成功转换了 %n 个文件，%1 个文件未转换</source>
        <translation>
            <numerusform>Cancelled: converted %n file, %1 not converted</numerusform>
            <numerusform>Cancelled: converted %n files, %1 not converted</numerusform>
        </translation>
    </message>
    <message>
        <source>已取消：%1 个文件未转换</source>
        <translation type="vanished">Cancelled: %1 not converted</translation>
    </message>
    <message numerus="yes">
        <source>已取消：%n 个文件未转换</source>
        <translation>
            <numerusform>Cancelled: %n file not converted</numerusform>
            <numerusform>Cancelled: %n files not converted</numerusform>
        </translation>
    </message>
    <message>
        <source>转换中发生错误</source>
        <translation>Errors during conversion</translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件转换失败</source>
        <translation>
            <numerusform>%n file failed</numerusform>
            <numerusform>%n files failed</numerusform>
        </translation>
    </message>
    <message>
        <source>，%1 个文件未转换</source>
        <translation>, %1 not converted</translation>
    </message>
    <message numerus="yes">
        <source>跳过了 %n 个已有 MP4 的文件</source>
        <translation>
            <numerusform>Skipped %n file whose MP4 already exists</numerusform>
            <numerusform>Skipped %n files whose MP4 already exists</numerusform>
        </translation>
    </message>
    <message>
        <source>没有找到 PMP 文件</source>
        <translation>No PMP files found</translation>
    </message>
    <message numerus="yes">
        <source>已中断：成功转换了 %n 个文件，%1 个文件未转换</source>
        <translation>
            <numerusform>Interrupted: converted %n file, %1 not converted</numerusform>
            <numerusform>Interrupted: converted %n files, %1 not converted</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件已转换</source>
        <translation>
            <numerusform>%n file converted</numerusform>
            <numerusform>%n files converted</numerusform>
        </translation>
    </message>
    <message>
        <source>每个 MP4 都已逐帧与源文件核对</source>
        <translation>Every MP4 was checked frame by frame against its source</translation>
    </message>
    <message>
        <source>MP4 未与源文件核对</source>
        <translation>The MP4s were not checked against their sources</translation>
    </message>
    <message numerus="yes">
        <source>已转换 %n 个文件</source>
        <translation>
            <numerusform>%n file converted</numerusform>
            <numerusform>%n files converted</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件失败</source>
        <translation>
            <numerusform>%n file failed</numerusform>
            <numerusform>%n files failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件不完整</source>
        <translation>
            <numerusform>%n file incomplete</numerusform>
            <numerusform>%n files incomplete</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件已跳过</source>
        <translation>
            <numerusform>%n file skipped</numerusform>
            <numerusform>%n files skipped</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件已移除</source>
        <translation>
            <numerusform>%n file removed</numerusform>
            <numerusform>%n files removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件已取消</source>
        <translation>
            <numerusform>%n file cancelled</numerusform>
            <numerusform>%n files cancelled</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件未转换</source>
        <translation>
            <numerusform>%n file not converted</numerusform>
            <numerusform>%n files not converted</numerusform>
        </translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>MP4 文件保存在：%1</source>
        <translation>The MP4 files are in: %1</translation>
    </message>
</context>
<context>
    <name>ReportBox</name>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>重试失败的文件</source>
        <translation>Retry the failed files</translation>
    </message>
</context>
<context>
    <name>TConvJob</name>
    <message>
        <source>进度：%1 (%2/%3)</source>
        <translation>File: %1 (%2/%3)</translation>
    </message>
    <message>
        <source>处理：</source>
        <translation>Step:</translation>
    </message>
    <message>
        <source>处理：%1</source>
        <translation>Step: %1</translation>
    </message>
    <message>
        <source>分离视频和音频数据失败...</source>
        <translation>Could not split the file into video and audio</translation>
    </message>
    <message>
        <source>导出视频数据失败...</source>
        <translation>Could not extract the video</translation>
    </message>
    <message>
        <source>导出音频数据失败...</source>
        <translation>Could not extract the audio</translation>
    </message>
    <message>
        <source>压缩音频数据失败...</source>
        <translation>Could not encode the audio</translation>
    </message>
    <message>
        <source>合成MP4失败...</source>
        <translation>Could not build the MP4</translation>
    </message>
    <message>
        <source>文件不完整：只转换了 %1/%2 帧...</source>
        <translation>The file is incomplete: converted %1 of %2 frames</translation>
    </message>
    <message>
        <source>等待磁盘空间</source>
        <translation>waiting for disk space</translation>
    </message>
    <message>
        <source>分离视频和音频数据</source>
        <translation>splitting video and audio</translation>
    </message>
    <message>
        <source>压缩音频数据</source>
        <translation>encoding the audio</translation>
    </message>
    <message>
        <source>合成MP4</source>
        <translation>building the MP4</translation>
    </message>
    <message>
        <source>进度：已完成 %1/%2</source>
        <translation>Progress: %1 of %2 done</translation>
    </message>
    <message>
        <source>无法写入文件夹：%1</source>
        <translation>The folder %1 cannot be written</translation>
    </message>
    <message>
        <source>不是本地文件</source>
        <translation>Not a local file</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>The file does not exist</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>无法读取文件夹</source>
        <translation>The folder cannot be read</translation>
    </message>
    <message>
        <source>无法读取文件</source>
        <translation>The file cannot be read</translation>
    </message>
    <message>
        <source>不是 PMP 文件</source>
        <translation>Not a PMP file</translation>
    </message>
    <message>
        <source>不支持的 PMP 文件（只支持第 1 版、H.264 视频）</source>
        <translation>Unsupported PMP file (only version 1 with H.264 video)</translation>
    </message>
    <message>
        <source>文件正在被另一个程序转换</source>
        <translation>Another run is converting this file</translation>
    </message>
    <message>
        <source>磁盘空间不足：%1</source>
        <translation>Not enough space on the disk of %1</translation>
    </message>
    <message>
        <source>核对MP4失败...</source>
        <translation>Could not check the MP4</translation>
    </message>
    <message>
        <source>MP4 与源文件不一致：</source>
        <translation>The MP4 differs from its source: </translation>
    </message>
    <message>
        <source>无法写入文件夹</source>
        <translation>Cannot write to the folder</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Not enough disk space</translation>
    </message>
    <message>
        <source>文件不完整</source>
        <translation>The file is incomplete</translation>
    </message>
    <message>
        <source>MP4 与源文件不一致</source>
        <translation>The MP4 differs from its source</translation>
    </message>
    <message>
        <source>只转换了 %1/%2 帧</source>
        <translation>converted %1 of %2 frames</translation>
    </message>
    <message>
        <source>只转换了 %1/%2 帧，已保存为 %3</source>
        <translation>converted %1 of %2 frames, kept as %3</translation>
    </message>
</context>
<context>
    <name>TQueueModel</name>
    <message>
        <source>等待</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>已转换</source>
        <translation>Converted</translation>
    </message>
    <message>
        <source>文件不完整</source>
        <translation>File incomplete</translation>
    </message>
    <message>
        <source>已跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>已移除</source>
        <translation>Removed</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>未转换</source>
        <translation>Not converted</translation>
    </message>
</context>
<context>
    <name>TimeLeft</name>
    <message>
        <source>剩余不到 1 分钟</source>
        <translation>Less than a minute left</translation>
    </message>
    <message numerus="yes">
        <source>剩余约 %n 分钟</source>
        <translation>
            <numerusform>About %n minute left</numerusform>
            <numerusform>About %n minutes left</numerusform>
        </translation>
    </message>
    <message>
        <source>剩余约 %1 小时 %2 分钟</source>
        <translation>About %1 h %2 min left</translation>
    </message>
</context>
<context>
    <name>Tm_MainForm</name>
    <message>
        <source>视频帧率</source>
        <translation>Video frame rate</translation>
    </message>
    <message>
        <source>MP3--&gt;AAC 压缩码率</source>
        <translation>MP3--&gt;AAC bitrate</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>不转换（保留MP3）</source>
        <translation>Keep MP3</translation>
    </message>
    <message>
        <source>把 PMP 文件或文件夹拖到这里，或点击选择文件</source>
        <translation>Drop PMP files or folders here, or click to choose files</translation>
    </message>
    <message>
        <source>选择 PMP 文件</source>
        <translation>Choose PMP files</translation>
    </message>
    <message>
        <source>取消转换并退出？</source>
        <translation>Cancel the conversion and quit?</translation>
    </message>
</context>
<context>
    <name>Tm_WaitingDialog</name>
    <message>
        <source>进度：</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>处理：</source>
        <translation>Step:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在转换 - Tovrane</source>
        <translation>Converting - Tovrane</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>转换进度</source>
        <translation>Conversion progress</translation>
    </message>
    <message>
        <source>取消转换</source>
        <translation>Cancel the conversion</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
</context>
<context>
    <name>ToolCheck</name>
    <message>
        <source>缺少 &quot;%1&quot;</source>
        <translation>Missing &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>Verification</name>
    <message>
        <source>第 %1 帧视频不同</source>
        <translation>video frame %1</translation>
    </message>
    <message>
        <source>音频流 %1 第 %2 帧不同</source>
        <translation>audio stream %1, frame %2</translation>
    </message>
    <message>
        <source>缺少音频流 %1</source>
        <translation>audio stream %1 is missing</translation>
    </message>
    <message>
        <source>视频帧数不同</source>
        <translation>another number of video frames</translation>
    </message>
</context>
<context>
    <name>VerifyMode</name>
    <message>
        <source>没有 MP4</source>
        <translation>no MP4</translation>
    </message>
    <message>
        <source>一致</source>
        <translation>identical</translation>
    </message>
    <message>
        <source>无法核对</source>
        <translation>could not be checked</translation>
    </message>
</context>
</TS>
