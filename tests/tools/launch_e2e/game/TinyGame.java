// A stand-in game: logs its working directory, JVM options, class path and
// every argument to logs/latest.log, writes a few more lines over some
// seconds (one of them in two halves), waits for the test to release it and
// exits. It prints nothing: its
// standard output is the launcher's.
import java.io.FileOutputStream;
import java.io.OutputStream;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

public class TinyGame {
  private static OutputStream log;

  private static void write(String text) throws Exception {
    log.write(text.getBytes(StandardCharsets.UTF_8));
    log.flush();
  }

  public static void main(String[] args) throws Exception {
    Path logs = Paths.get("logs");
    Files.createDirectories(logs);
    // A new log per run, as the real game starts one.
    log = new FileOutputStream(logs.resolve("latest.log").toFile(), false);
    write("[main/INFO]: TinyGame starting\n");
    write("cwd=" + Paths.get("").toAbsolutePath() + "\n");
    for (String a : ManagementFactory.getRuntimeMXBean().getInputArguments()) write("jvm=" + a + "\n");
    write("classpath=" + System.getProperty("java.class.path") + "\n");
    for (String a : args) write("arg=" + a + "\n");
    Thread.sleep(500);
    write("[Render thread/INFO]: Setting user: " + value(args, "--username") + "\r\n");
    write("   \n");
    Thread.sleep(500);
    write("[Render thread/INFO]: Loading half ");
    // Long enough for the follower to look at the file in between.
    Thread.sleep(1300);
    write("and the other half\n");
    // Plays until the test has looked at the running game (at most 20 s).
    Path release = Paths.get("release-game");
    for (int i = 0; i < 200 && !Files.exists(release); i++) Thread.sleep(100);
    write("[Render thread/INFO]: Stopping!\n");
    // The follower sends nothing written in the very last moment.
    Thread.sleep(1300);
    log.close();
  }

  private static String value(String[] args, String key) {
    for (int i = 0; i + 1 < args.length; i++)
      if (args[i].equals(key)) return args[i + 1];
    return "";
  }
}
