// ModsCheckout: a test checkout with the stand-in mod tool installed as
// tools/mods/kal_mods_cli.py, helpers to lay out installed mods, profiles and the tool's
// state, to choose the tool's misbehaviour and to read back the commands it was run with; and
// helpers that run the model's operations to their end.
// The process's current directory is moved into the checkout, so that `aqui()` names the
// newest one. The first checkout of a process puts a link to the machine's real python3 first
// on PATH (see mods_checkout.cpp).
#pragma once

#include "checkout.h"
#include "game_checkout.h"
#include "mods_model.h"

#include <QJsonObject>
#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class ModsCheckout : public TestCheckout
{
public:
    ModsCheckout();
    // The checkout value of the current directory: the checkout made last.
    static Checkout aqui();
    ~ModsCheckout();

    QString modsDir() const { return path(QStringLiteral("data/mods")); }
    // An unpacked mod folder data/mods/mods/<folder> with mod.json = {"id": id, "version": "1.0"}
    // plus `manifest`'s keys.
    void addMod(const QString &id, const QJsonObject &manifest = {}, const QString &folder = {});
    // The tool's enabled set of a profile.
    void setEnabled(const QString &profile, const QStringList &ids);
    // The tool's misbehaviour (tools/mods/standin-control.json); an empty object removes it.
    void setControl(const QJsonObject &control);
    // The argument lists of every tool run so far, oldest first.
    QList<QStringList> calls() const;
    // The command words (first argument) of every tool run so far.
    QStringList commands() const;
    void clearCalls();

private:
    QString m_previousDir;
};

// Runs one operation of `model` to its end: `inicio` starts it, then the model's `terminado` is
// waited for in wall-clock time (at most `ms`). The operation's result; an empty map when it was
// refused or did not end.
QVariantMap completar(ModsModel &model, const std::function<bool()> &inicio, int ms = 120000);

// One run of the mod tool through `ModsModel::ejecutar`, waited for in wall-clock time. A
// `Salida` whose `fallo` is "not started" when the run was refused or did not end within `ms`.
ModsModel::Salida correr(ModsModel &model, const QStringList &args, int timeoutMs, int ms = 120000);

// Whether a process with this id exists (a reaped child has none).
bool procesoVivo(qint64 pid);

// A message of the mod model, for comparisons.
inline ModsModel::Mensaje mensaje(const QVariantMap &mapa)
{
    return {mapa.value(QStringLiteral("clave")).toString(), mapa.value(QStringLiteral("detalle")).toString()};
}

// How QCOMPARE prints a message of the mod model.
inline char *toString(const ModsModel::Mensaje &m)
{
    return qstrdup(qPrintable(QStringLiteral("{%1, %2}").arg(m.clave, m.detalle)));
}

// Watches `busy`: set while an operation runs, cleared when it ends, set and cleared in pairs.
class BusyWatch
{
public:
    explicit BusyWatch(ModsModel &model);
    // False when busy is still set or was set without being cleared.
    bool settled() const;

private:
    ModsModel &m_model;
    QSignalSpy m_spy;
};
