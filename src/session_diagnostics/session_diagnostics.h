// SessionDiagnostics: the session store, recorder, summary and archive export shared by
// kal-launcher and kal-session.
#pragma once

#include <QString>

class SessionDiagnostics
{
public:
};
