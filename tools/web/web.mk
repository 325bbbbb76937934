# The show for a web browser, with em++: called by build-web.sh, which sets
# TOP (the source tree), OUT (the build folder), NATIVE (the native build,
# for dramor-pack) and VERSION (the project's). Objects are rebuilt when a source or a header changes.

# The show, the emulated PC without the SDL and virtual hosts, and the web
# host instead; listed by name, as every CMakeLists.txt lists its own.
SOURCES := $(addprefix $(TOP)/src/,\
  program/options.cpp \
  program/random.cpp \
  screen/pages.cpp \
  screen/palette.cpp \
  assets/elf_section.cpp \
  assets/font.cpp \
  assets/packed_data.cpp \
  assets/scroll_text.cpp \
  music/driver_files.cpp \
  music/song_control.cpp \
  scenes/curve_scroller.cpp \
  scenes/curve_table.cpp \
  scenes/end_scroller.cpp \
  scenes/exit_screen.cpp \
  scenes/music_steps.cpp \
  scenes/picture_scene.cpp \
  scenes/time_of_day.cpp \
  scenes/title_sequence.cpp \
  show/sequence.cpp \
  pc/files.cpp \
  pc/keyboard.cpp \
  pc/machine.cpp \
  pc/scancodes.cpp \
  pc/standard_streams.cpp \
  pc/terminal.cpp \
  pc/text_screen.cpp \
  pc/timing.cpp \
  pc/sound/driver_file.cpp \
  pc/sound/engine.cpp \
  pc/sound/loader.cpp \
  pc/sound/ops.cpp \
  pc/sound/resampler.cpp \
  hosts/common/local_time.cpp \
  hosts/picture/change_tracker.cpp \
  hosts/picture/colours.cpp \
  hosts/picture/layout.cpp \
  hosts/picture/row_spans.cpp \
  hosts/picture/scaler_portable.cpp \
  hosts/picture/scaler_sse2.cpp \
  hosts/picture/scaler_ssse3.cpp \
  hosts/picture/sharp_scaler.cpp \
  hosts/web/audio.cpp \
  hosts/web/host.cpp \
  hosts/web/keymap.cpp \
  hosts/web/main.cpp \
  hosts/web/outbox.cpp \
  )
OBJECTS := $(patsubst $(TOP)/src/%.cpp,$(OUT)/obj/%.o,$(SOURCES))

CXX := em++
CXXFLAGS := -std=c++20 -O2 -fexceptions -pthread -Wall -Wextra \
  -I$(TOP)/src -I$(OUT)/openmpt/include \
  -DDRAMOR_VERSION='"$(VERSION)"' -DDRAMOR_DATA_DIR='"/"'

# The show's thread, the audio producer, the sound engine's loader and
# libopenmpt's own: started before main so that no thread start waits for the
# page's thread.
LDFLAGS := -pthread -fexceptions -O2 \
  -sPTHREAD_POOL_SIZE=5 -sINITIAL_MEMORY=134217728 \
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sENVIRONMENT=web,worker \
  -sEXPORTED_RUNTIME_METHODS=callMain -sEXPORTED_FUNCTIONS=_main,_malloc,_free \
  --preload-file $(OUT)/data@/

# The show's own files beside the program, as the native build puts them.
DATA := $(filter-out $(TOP)/data/CMakeLists.txt,$(shell find $(TOP)/data -maxdepth 1 -type f))
SITE := $(OUT)/site
PAGE := $(addprefix $(SITE)/,index.html dramor-page.js audio-worklet.js)

all: $(SITE)/dramor.js $(PAGE)

$(OUT)/obj/%.o: $(TOP)/src/%.cpp
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) -MMD -MP -c $< -o $@

# The program's own file carries the picture behind the packed-data trailer,
# as the shipped program does; in the browser it is a file of the page.
$(OUT)/data/dramor: $(TOP)/data/pic.dat $(NATIVE)/dramor-pack
	@mkdir -p $(dir $@)
	: >$(OUT)/empty-program
	$(NATIVE)/dramor-pack $@ $(OUT)/empty-program $(TOP)/data/pic.dat

$(OUT)/data.stamp: $(DATA) $(OUT)/data/dramor
	cp $(DATA) $(OUT)/data/
	touch $@

$(SITE)/dramor.js: $(OBJECTS) $(OUT)/openmpt/libopenmpt.a $(OUT)/data.stamp
	@mkdir -p $(SITE)
	$(CXX) $(LDFLAGS) $(OBJECTS) $(OUT)/openmpt/libopenmpt.a -o $@

$(SITE)/%: $(TOP)/tools/web/page/%
	@mkdir -p $(SITE)
	cp $< $@

-include $(OBJECTS:.o=.d)
