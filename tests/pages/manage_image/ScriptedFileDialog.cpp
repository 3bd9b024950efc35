#include "ScriptedFileDialog.h"

#include "platform/channels/PluginChannel.h"
#include "platform/channels/PluginKeys.h"

ScriptedPlugin& scriptedFileDialog()
{
    // Lives to the end of the process, as the host that points at it.
    static ScriptedPlugin* dialog = new ScriptedPlugin;
    if (kolvane::channels::ChannelMessenger* messenger = kolvane::channels::PluginChannel::messenger())
        messenger->setHandler(kolvane::channels::channelOf(kolvane::channels::plugin::FileDialog), dialog);
    return *dialog;
}
