/*
 * Builds the proxy rows and the connection limit from the Pref, and keeps pointers to the four
 * proxy fields so that they can be switched together. The constructor sets their first state;
 * nothing in this class links the check box to them afterwards, so whoever handles its message has
 * to call SetProxyFieldsEnabled.
 */
#include "Prefs/Window/ConnectionsView.h"

#include "Prefs/Model/Pref.h"
#include "Prefs/Window/NumberField.h"
#include "Prefs/Window/PrefCodes.h"
#include "Prefs/Window/PrefControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace prefcontrols;

namespace {

// Port 0 gives an empty text and 8080 gives "8080". An empty port field counts as 0, so having no
// port survives the way to the screen and back.
QString PortText(int port) { return port < 1 ? QString() : QString::number(port); }

}   // namespace

ConnectionsView::ConnectionsView(const Pref& copy, PrefMessageTarget* target, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->addWidget(
        CheckBox(this, "Enable proxies", "enable_proxies", prefs::kEnableProxies, copy.EnableProxies(), target));

    auto* proxies = new QGridLayout;
    column->addLayout(proxies);
    auto proxyRow = [&](int r, const char* label, QLineEdit* name, NumberField* port) {
        port->setMaximumWidth(80);
        proxies->addWidget(Label(label, name), r, 0);
        proxies->addWidget(name, r, 1);
        proxies->addWidget(Label("Port:", port), r, 2);
        proxies->addWidget(port, r, 3);
    };
    httpName = TextField(this, "http_proxy_name", prefs::kHttpProxyName, copy.HttpProxyName(), target);
    httpPort = NumberBox(this, "http_proxy_port", prefs::kHttpProxyPort, PortText(copy.HttpProxyPort()), 0,
        kHighestPort, true, target);
    proxyRow(0, "HTTP:", httpName, httpPort);
    ftpName = TextField(this, "ftp_proxy_name", prefs::kFtpProxyName, copy.FtpProxyName(), target);
    ftpPort = NumberBox(this, "ftp_proxy_port", prefs::kFtpProxyPort, PortText(copy.FtpProxyPort()), 0,
        kHighestPort, true, target);
    proxyRow(1, "FTP:", ftpName, ftpPort);

    auto* connections = new QHBoxLayout;
    column->addLayout(connections);
    // The range starts at 1, so 0 can be typed but stays unfinished, while 101 is refused at its
    // last digit.
    NumberField* most = NumberBox(this, "max_connections", prefs::kMaxConnections,
        QString::number(copy.MaxConnections()), 1, kMostConnections, false, target);
    most->setMaximumWidth(80);
    connections->addWidget(Label("Maximum number of simultaneous connections:", most));
    connections->addWidget(most);
    connections->addStretch(1);
    column->addStretch(1);

    // Has to follow the creation of all four fields, because it goes through member pointers that
    // have no value before that.
    SetProxyFieldsEnabled(copy.EnableProxies());
}

void ConnectionsView::SetProxyFieldsEnabled(bool enabled)
{
    // The casts give the braced list one element type; a mix of QLineEdit and NumberField pointers
    // would not compile in this loop.
    for (QWidget* field : {static_cast<QWidget*>(httpName), static_cast<QWidget*>(httpPort),
             static_cast<QWidget*>(ftpName), static_cast<QWidget*>(ftpPort)})
        field->setEnabled(enabled);
}
