// Mando: polls the game controllers for the controls page.
// One per process in window mode, exposed as "mando".
#pragma once

#include <QObject>

class Mando : public QObject
{
    Q_OBJECT
public:
    explicit Mando(QObject *parent = nullptr);
    ~Mando() override;
};
