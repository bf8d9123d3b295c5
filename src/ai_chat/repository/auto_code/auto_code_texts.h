#pragma once

#include <QString>

// Fixed texts of page generation shown by the chat items: the buttons under the greeting (100)
// and under the last result hint (700), and the message (900) that closes the open spell.
namespace AutoCodeTexts {
inline const QString exampleButton = QStringLiteral("法术示例");
inline const QString guideButton = QStringLiteral("使用说明");
inline const QString newSpellButton = QStringLiteral("新建法术");
inline const QString spellEnded = QStringLiteral("施法已完成，输入新需求，创造新法术！");
}  // namespace AutoCodeTexts
