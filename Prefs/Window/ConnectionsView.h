#pragma once

// The "Connections" tab: "Enable proxies", the HTTP and FTP proxies with
// their ports (enabled exactly while "Enable proxies" is on) and the
// largest number of simultaneous connections.

#include <QWidget>

class NumberField;
class Pref;
class PrefMessageTarget;
class QLineEdit;

class ConnectionsView : public QWidget {
    Q_OBJECT
public:
    // Port fields take 0 to 65535 (empty is 0) and show nothing for a port
    // below 1; connections take 1 to 100.
    static constexpr int kHighestPort = 65535;
    static constexpr int kMostConnections = 100;

    ConnectionsView(const Pref& copy, PrefMessageTarget* target, QWidget* parent = nullptr);

    void SetProxyFieldsEnabled(bool enabled);

private:
    QLineEdit* httpName;
    NumberField* httpPort;
    QLineEdit* ftpName;
    NumberField* ftpPort;
};
