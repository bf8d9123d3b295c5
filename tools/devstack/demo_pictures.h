#pragma once

#include <QByteArray>
#include <QString>

// The pictures of the demo website's /static/ folder, drawn at run time as PNG: a code-like
// square pattern framed in a colour of its own per name (green for the WeChat payment, orange
// for the shop, blue otherwise), so the app's picture views have real pictures to show.
// Empty for names that are not pictures.
QByteArray demoPicture(const QString &fileName);
