#pragma once

#include <QString>
#include <QStringList>

// One code block found in a generated answer.
struct CodeData {
    QString type;                      // language word after the opening fence, lower-cased
    QString fileName;                  // cleaned name from the text before the block
    QString code;                      // text between the fences
    QString preLine;                   // the line(s) between the previous block and this fence
    QStringList linkCodePathNameList;  // an HTML block's local stylesheet and script references
    bool isEnter = false;
    bool fileNameOk = false;
};
