#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every error the program throws. Its description is the French text shown to the
// user, unchanged; subsystems derive their own error types from it.
class Error : public std::exception {
public:
    explicit Error(QString description)
        : m_description(std::move(description))
        , m_utf8(m_description.toUtf8()) {}

    [[nodiscard]] QString description() const { return m_description; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

// Describes any exception for the user: our own errors by their description, anything else
// by its what() text.
QString describe(const std::exception &e);
