#pragma once

class MainWindow;
class PluginRegistry;

// Registers the 21 native plug-ins, each under its own key, in a fixed order.
void registerGeneratedPlugins(PluginRegistry& registry, MainWindow* window);
