// A test program with a second test class, run in place of the first when an environment
// variable is set: the half of a test that must run in a copy of the program (another folder,
// another environment), or a capture tool that is no test. The variant's functions are never
// part of the ordinary run, so they neither run twice nor show up as skipped cases.
#pragma once

#include <QTest>

#include <cstdio>

// `Variante` usually derives from `Clase` (sharing its fixture) and adds the functions that only
// make sense in the variant. The variant is always run with the names of the functions wanted,
// never whole.
#define KAL_TEST_MAIN_CON_VARIANTE(Clase, Variante, variable)                                       \
    int main(int argc, char *argv[])                                                             \
    {                                                                                            \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<Clase>();                            \
        QTEST_MAIN_SETUP()                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        if (qEnvironmentVariableIsSet(variable)) {                                               \
            if (argc < 2) {                                                                      \
                std::fprintf(stderr, "with %s set, name the test functions to run\n", variable); \
                return 2;                                                                        \
            }                                                                                    \
            Variante variante;                                                                   \
            return QTest::qExec(&variante, argc, argv);                                          \
        }                                                                                        \
        Clase prueba;                                                                            \
        return QTest::qExec(&prueba, argc, argv);                                                \
    }
