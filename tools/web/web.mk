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
  os/posix_console.cpp \
  os/posix_files.cpp \
  os/posix_signals.cpp \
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
  hosts/web/canvas_picture.cpp \
  hosts/web/host.cpp \
  hosts/web/keymap.cpp \
  hosts/web/main.cpp \
  hosts/web/page_clock.cpp \
  )
OBJECTS := $(patsubst $(TOP)/src/%.cpp,$(OUT)/obj/%.o,$(SOURCES))

CXX := em++
CXXFLAGS := -std=c++20 -O2 -fexceptions -Wall -Wextra \
  -I$(TOP)/src -I$(OUT)/openmpt/include \
  -DDRAMOR_VERSION='"$(VERSION)"' -DDRAMOR_DATA_DIR='"/"'

# No threads and no shared memory, so that the page runs from any server
# (no isolation headers), from a file and inside another site's frame: the
# show runs on the page's thread and each of its waits hands the thread back
# to the browser (Asyncify). One file: the program and its data files inside
# dramor.js, which a page opened from a file can load (it may not fetch).
#
# Asyncify instruments every function that may reach a sleep, which without
# a list is every function that makes an indirect call: the sound engine and
# libopenmpt never sleep, and left as they are the program is 20% smaller
# (2.34 MB of wasm against 2.91 MB).
LDFLAGS := -fexceptions -O2 \
  -sASYNCIFY -sASYNCIFY_IMPORTS='["dramor_sleep"]' -sASYNCIFY_STACK_SIZE=65536 \
  -sASYNCIFY_REMOVE='["OpenMPT::*","openmpt::*","mpt::*","sound::*"]' \
  -sINITIAL_MEMORY=134217728 \
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sENVIRONMENT=web -sSINGLE_FILE \
  -sMODULARIZE -sEXPORT_NAME=createDramor \
  -sEXPORTED_RUNTIME_METHODS=callMain -sEXPORTED_FUNCTIONS=_main,_malloc,_free \
  --embed-file $(OUT)/data@/

# The show's own files beside the program, as the native build puts them,
# but for pic.dat: the page's program carries its picture, as the shipped
# program does, and never reads that file.
DATA := $(filter-out $(TOP)/data/CMakeLists.txt $(TOP)/data/pic.dat,$(shell find $(TOP)/data -maxdepth 1 -type f))
SITE := $(OUT)/site
PAGE := $(addprefix $(SITE)/,index.html poster.png favicon.png)

all: $(SITE)/dramor.js $(SITE)/dramor-page.js $(PAGE)

# Objects are made anew when the flags change (a build of another kind in
# the same folder).
FLAGS := $(CXXFLAGS) $(LDFLAGS)
$(OUT)/flags: FORCE
	@mkdir -p $(OUT)
	$(if $(and $(findstring x$(FLAGS)x,x$(file <$@)x),$(findstring x$(file <$@)x,x$(FLAGS)x)),,$(file >$@,$(FLAGS)))
FORCE:

$(OUT)/obj/%.o: $(TOP)/src/%.cpp $(OUT)/flags
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) -MMD -MP -c $< -o $@

# The program's own file carries the picture behind the packed-data trailer,
# as the shipped program does; in the browser it is a file of the page.
$(OUT)/data/dramor: $(TOP)/data/pic.dat $(NATIVE)/dramor-pack
	@mkdir -p $(dir $@)
	: >$(OUT)/empty-program
	$(NATIVE)/dramor-pack $@ $(OUT)/empty-program $(TOP)/data/pic.dat

$(OUT)/data.stamp: $(DATA) $(OUT)/data/dramor
	rm -f $(OUT)/data/pic.dat
	cp $(DATA) $(OUT)/data/
	touch $@

# What an older build left in the site and this one does not make goes, so
# that the folder holds only what a server needs.
$(SITE)/dramor.js: $(OBJECTS) $(OUT)/openmpt/libopenmpt.a $(OUT)/data.stamp $(OUT)/flags
	@mkdir -p $(SITE)
	rm -f $(addprefix $(SITE)/,dramor.wasm dramor.data dramor.worker.js audio-worklet.js)
	$(CXX) $(LDFLAGS) $(OBJECTS) $(OUT)/openmpt/libopenmpt.a -o $@

# The page learns dramor.js's size for its loading progress.
$(SITE)/dramor-page.js: $(TOP)/tools/web/page/dramor-page.js $(SITE)/dramor.js
	sed "s/@DRAMOR_JS_BYTES@/$$(stat -c %s $(SITE)/dramor.js)/" $< >$@

# The poster and the share picture: the picture scene as the recorder draws it.
$(SITE)/poster.png: $(NATIVE)/dramor-record $(NATIVE)/dramor
	@mkdir -p $(SITE) $(OUT)/poster
	$(NATIVE)/dramor-record --start 12:00:00.00 --keys 30000:esc,40000:esc --frames 2383 \
	  --frames-dir $(OUT)/poster --png sb16 >/dev/null
	cp $(OUT)/poster/002383.png $@

$(SITE)/favicon.png: $(NATIVE)/icons/32x32/dramor.png
	@mkdir -p $(SITE)
	cp $< $@

$(SITE)/%: $(TOP)/tools/web/page/%
	@mkdir -p $(SITE)
	cp $< $@

-include $(OBJECTS:.o=.d)
