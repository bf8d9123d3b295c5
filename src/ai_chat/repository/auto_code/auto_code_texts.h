#pragma once

#include <QString>

// Fixed texts of page generation shown by the chat items: the buttons under the greeting (100)
// and under the last result hint (700), and the message (900) that closes the open spell.
namespace AutoCodeTexts {
inline const QString exampleButton = QStringLiteral("法术示例");
inline const QString guideButton = QStringLiteral("使用说明");
inline const QString newSpellButton = QStringLiteral("新建法术");
inline const QString spellEnded = QStringLiteral("施法已完成，输入新需求，创造新法术！");
// The page's files could not be written: the fault is the device's, not the request's.
inline const QString spellNotWritten =
    QStringLiteral("无法写入本地数据，法术文件未能保存。请检查数据目录的写入权限和磁盘空间后重试。");
}  // namespace AutoCodeTexts
