// The web back ends' calls into the page (see web_page.h): each one hands
// over to the page's own script, QuintavellPage in page.js, which the page
// gives the program as Module.page.
mergeInto(LibraryManager.library, {
  web_page_draw: function(pixels, width, height) {
    Module.page.draw(HEAPU8, pixels, width, height);
  },
  web_page_show_cursor: function(shown) {
    Module.page.showCursor(shown !== 0);
  },
  web_page_message_box: function(text, caption, yesNo) {
    var question = UTF8ToString(caption) + '\n\n' + UTF8ToString(text);
    return (yesNo ? window.confirm(question) : (window.alert(question), true)) ? 1 : 0;
  },
  web_page_screen_size: function(width, height) {
    HEAP32[width >> 2] = window.screen.width;
    HEAP32[height >> 2] = window.screen.height;
  },
  web_page_sleep: function(milliseconds, waitFrame) {
    return Asyncify.handleSleep(function(wakeUp) {
      Module.page.sleep(milliseconds, waitFrame !== 0, wakeUp);
    });
  },
  web_page_next_key: function() {
    return Module.page.nextKey();
  },
  web_page_sound_open: function(ring, ringBytes, counters, rate, channels, bits) {
    Module.page.soundOpen(HEAPU8.buffer, ring, ringBytes, counters, rate, channels, bits);
  },
  web_page_sound_close: function() {
    Module.page.soundClose();
  },
});
