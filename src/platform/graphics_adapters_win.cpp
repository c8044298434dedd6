// Graphics adapters on Windows: the per-application GPU preference that Windows applies when
// the runner creates its graphics device. The value's name is the runner's full path with
// backslashes, which a settings library would split into subkeys, so the registry is written
// directly.
#include "graphics_adapters.h"

#include <QDir>

#include <windows.h>

namespace platform {

namespace {

const wchar_t *const kClavePreferencias = L"Software\\Microsoft\\DirectX\\UserGpuPreferences";

GraphicsAdapter eleccion(const char *id, const char *tipo)
{
    GraphicsAdapter a;
    a.id = QString::fromLatin1(id);
    a.tipo = QString::fromLatin1(tipo);
    return a;
}

} // namespace

QString defaultSystemRoot()
{
    return {};
}

QString defaultPciIdsPath()
{
    return {};
}

QList<GraphicsAdapter> graphicsAdapters(const QString &, const QString &)
{
    return {eleccion("ahorro", "integrada"), eleccion("rendimiento", "dedicada")};
}

void applyGraphicsAdapter(const QString &id, const QString &runner, QProcessEnvironment &, const QString &)
{
    const std::wstring nombre = QDir::toNativeSeparators(runner).toStdWString();
    QString dato;
    if (id == QLatin1String("ahorro"))
        dato = QStringLiteral("GpuPreference=1;");
    else if (id == QLatin1String("rendimiento"))
        dato = QStringLiteral("GpuPreference=2;");

    HKEY clave = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kClavePreferencias, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &clave, nullptr) != ERROR_SUCCESS)
        return;
    if (dato.isEmpty()) {
        RegDeleteValueW(clave, nombre.c_str());
    } else {
        const std::wstring valor = dato.toStdWString();
        RegSetValueExW(clave, nombre.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(valor.c_str()),
                       DWORD((valor.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(clave);
}

} // namespace platform
