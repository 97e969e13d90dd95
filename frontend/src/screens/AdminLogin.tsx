import Placeholder from "./Placeholder";

export default function AdminLogin() {
  return <Placeholder name="AdminLogin" />;
}
