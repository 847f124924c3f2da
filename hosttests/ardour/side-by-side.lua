-- SPDX-License-Identifier: ISC
-- Creates a 48 kHz session with two stereo tracks, "LV2" holding the LV2
-- plug-in and "VST" the VST 2.4 module, both on the same program with the
-- same change on top, so that Ardour's generic editors can be shown side
-- by side. No audio is recorded: the editors need none.
-- Usage: ardour7-lua side-by-side.lua SESSION_DIR SESSION_NAME LV2_URI VST_ID
--        LV2_PRESET VST_PROGRAM [LV2|VST:INDEX=VALUE ...]
-- INDEX counts each plug-in's control inputs from 0; LV2 values are in the
-- controls' units, VST values normalized.
local dir, name, uri, vstId, lv2Preset, vstProgram = arg[1], arg[2], arg[3], arg[4], arg[5], arg[6]
local firstChange = 7

io.stdout:setvbuf("line")
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Silence")
assert(create_session(dir, name, 48000), "could not create the session")

local inserts = {}
local function add(trackName, kind, id, presetUri)
  local tracks = Session:new_audio_track(2, 2, nil, 1, trackName, ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true, false)
  local track = tracks:front()
  local proc = ARDOUR.LuaAPI.new_plugin(Session, id, ARDOUR.PluginType[kind], "")
  assert(not proc:isnil(), "Ardour found no " .. kind .. " plug-in " .. id)
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "could not insert the plug-in")
  local pi = proc:to_insert()
  local plugin = pi:plugin(0)
  local found = nil
  for ps in plugin:get_info():get_presets(false):iter() do
    if ps.uri == presetUri then found = ps end
  end
  assert(found, "no preset " .. presetUri)
  plugin:load_preset(found)
  print(string.format("side-by-side: %s %s %s (%s)", kind, track:name(), plugin:name(), found.label))
  inserts[kind] = pi
end
add("LV2", "LV2", uri, lv2Preset)
add("VST", "LXVST", vstId, vstProgram)

for i = firstChange, #arg do
  local kind, index, value = arg[i]:match("^(%w+):(%d+)=(.+)$")
  local pi = inserts[kind == "VST" and "LXVST" or kind]
  assert(pi, "no plug-in for " .. arg[i])
  ARDOUR.LuaAPI.set_plugin_insert_param(pi, tonumber(index), tonumber(value))
  print(string.format("side-by-side: %s %d = %.9g", kind, index, ARDOUR.LuaAPI.get_plugin_insert_param(pi, tonumber(index))))
end

Session:save_state("", false, false, false, false, false)
print("side-by-side: saved")
inserts = nil
collectgarbage()
close_session()
